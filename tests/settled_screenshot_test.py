#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The harness's settled screenshot: a look that does not settle nudges the
pointer over the window's menu bar only where a compositing manager runs,
counts each nudge and says it; where none runs the pointer stays, as a
nudge there could hide a presenter that failed to put its pixels.

    settled_screenshot_test.py [unittest arguments]
"""
import contextlib
import io
import unittest

from needs import require
from sessions import mutter_has_x11_session
from xdriver import NOT_NUDGED, X_TOOLS, Display

# A compositing manager on X: GNOME's where mutter still has an X11
# session, else KDE's.
COMPOSITING = "mutter" if mutter_has_x11_session() else "kwin"
require(*X_TOOLS, "mutter" if COMPOSITING == "mutter" else "kwin_x11", "dbus-run-session")

# A window's place for the look; nothing needs to be there.
GEOMETRY = (100, 100, 300, 200)


class SettledScreenshot(unittest.TestCase):
    def test_nudges_only_under_a_compositing_manager(self):
        # (window manager, nudges in a look of 4 s that never settles)
        for wm, nudges in (("openbox", 0), (None, 0), (COMPOSITING, 1)):
            with self.subTest(wm=wm):
                display = Display(wm)
                try:
                    pointer = display.out("xdotool", "getmouselocation").split()[:2]
                    said = io.StringIO()
                    with contextlib.redirect_stderr(said):
                        display.settled_screenshot(lambda shot: False, GEOMETRY, seconds=4)
                    lines = said.getvalue().splitlines()
                    moved = display.out("xdotool", "getmouselocation").split()[:2] != pointer
                    self.assertEqual(display.nudges, nudges, lines)
                    self.assertEqual(moved, nudges > 0, "the pointer moved")
                    told = [line for line in lines if line.startswith("settled screenshot: nudge")]
                    self.assertEqual(len(told), nudges, lines)
                    if not nudges:
                        self.assertEqual(
                            [line.split(" s into")[1] for line in lines],
                            [NOT_NUDGED.split(" s into")[1] % display.env["DISPLAY"]])
                finally:
                    display.close()


if __name__ == "__main__":
    unittest.main()
