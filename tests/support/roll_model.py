# SPDX-License-Identifier: MIT
"""The rolling wheel's arithmetic as the tests expect it, written once."""


def ticks_to_stop(width):
    """Ticks a run lasts in a client area `width` wide."""
    return max(1, (width - 125) // 8 + 1)


def after(ticks):
    """The frame index (0 to 5) drawn last after `ticks` ticks, and its top-left corner."""
    return ticks % 6, (20 + 8 * ticks, 202 - 2 * ticks)
