#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""VELTRANO_TEST_DISPLAYS=FIRST-LAST: what it accepts, and that Xvfb and
the Xwayland of weston and mutter then take numbers in the range only, and
fail saying so when the range is full.

    display_range_test.py [unittest arguments]
"""
import os
import random
import unittest
from unittest import mock

import displays
from displays import VARIABLE, candidates, display_range
from needs import require
from sessions import Session
from xdriver import Display, WestonDisplay

require("Xvfb", "weston", "Xwayland", "mutter", "dbus-run-session")


def taken(number):
    return (os.path.exists("/tmp/.X%d-lock" % number) or
            os.path.exists("/tmp/.X11-unix/X%d" % number))


def free_numbers(count):
    """`count` consecutive display numbers no server has now, high enough
    that no desktop takes them; from a random block, so that suites run
    side by side (a build's and the sanitizer build's) seldom try the same."""
    blocks = list(range(7000, 8000 - count + 1, count))
    start = random.randrange(len(blocks))
    for first in blocks[start:] + blocks[:start]:
        if not any(taken(n) for n in range(first, first + count)):
            return first
    raise AssertionError("no %d free display numbers in 7000-7999" % count)


class Parsing(unittest.TestCase):
    def test_accepts_a_range_and_rejects_anything_else(self):
        for value, expected in [(None, None), ("", None), ("  ", None), ("5-9", (5, 9)),
                                (" 7-7 ", (7, 7)), ("0-59535", (0, 59535))]:
            with self.subTest(value=value):
                environ = {} if value is None else {VARIABLE: value}
                self.assertEqual(display_range(environ), expected)
        for value in ["5", "9-5", "a-b", "-1-3", "5-59536", "5:9", "5-9-11", "5 - 9"]:
            with self.subTest(value=value):
                with self.assertRaises(ValueError) as caught:
                    display_range({VARIABLE: value})
                self.assertIn(VARIABLE, str(caught.exception))

    def test_every_number_once_from_the_start(self):
        self.assertEqual(candidates(10, 14, start=12), [12, 13, 14, 10, 11])
        self.assertEqual(candidates(3, 3), [3])
        self.assertEqual(sorted(candidates(20, 29)), list(range(20, 30)))


class Servers(unittest.TestCase):
    def in_range(self, first, last):
        return mock.patch.dict(os.environ, {VARIABLE: "%d-%d" % (first, last)})

    def test_xvfb_takes_the_range_then_says_it_is_full(self):
        first = free_numbers(2)
        with self.in_range(first, first + 1):
            opened = [Display(wm=None), Display(wm=None)]
            try:
                self.assertEqual(sorted(d.env["DISPLAY"] for d in opened),
                                 [":%d" % first, ":%d" % (first + 1)])
                with self.assertRaisesRegex(RuntimeError, "no free display number in %s=%d-%d"
                                            % (VARIABLE, first, first + 1)):
                    Display(wm=None)
            finally:
                for d in opened:
                    d.close()

    def test_westons_xwayland_takes_the_range_then_fails_saying_so(self):
        first = free_numbers(2)
        with self.in_range(first + 1, first + 1):
            weston = WestonDisplay()
            try:
                self.assertEqual(weston.env["DISPLAY"], ":%d" % (first + 1))
                self.assertEqual(weston.out("xdpyinfo").count("name of display:"), 1)
            finally:
                weston.close()
        # Its one number taken by an Xvfb: weston finds none.
        with self.in_range(first, first):
            xvfb = Display(wm=None)
            try:
                with self.assertRaisesRegex(AssertionError,
                                            "no free display number in %d-%d" % (first, first)):
                    WestonDisplay()
            finally:
                xvfb.close()

    def test_mutters_xwayland_takes_the_range(self):
        # Two numbers: its Xwayland's public one and a private one.
        first = free_numbers(2)
        with self.in_range(first, first + 1):
            mutter = Session("mutter")
            try:
                self.assertEqual(mutter.x_env["DISPLAY"], ":%d" % first)
            finally:
                mutter.close()

    def test_a_range_without_the_library_is_an_error(self):
        with self.in_range(7000, 7001), mock.patch.dict(os.environ,
                                                        {displays.LIBRARY: ""}):
            with self.assertRaisesRegex(RuntimeError, displays.LIBRARY):
                displays.xwayland_in_range(dict(os.environ))


if __name__ == "__main__":
    unittest.main()
