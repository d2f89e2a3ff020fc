# SPDX-License-Identifier: MIT
"""The menus by keyboard and mouse, the drawing and the menu bar's theme under
GNOME's sessions that this system has: the Wayland session (mutter --wayland
with its Xwayland, where the program runs on X) always, and the X11 session
(mutter --x11) where mutter still has it. Each test runs once in each, as a
subtest named after the session; screenshots go to $E2E_SHOTS/gnome-SESSION.

    gnome.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import os
import unittest

import e2e  # takes VELTRANO and FRAMES_DIR
from needs import require
from sessions import GNOME_TOOLS, GnomeDisplay, mutter_has_x11_session
from xdriver import Display

require(*GNOME_TOOLS)


def sessions():
    """(name, a function opening its display) for each GNOME session here."""
    found = [("wayland", GnomeDisplay)]
    if mutter_has_x11_session():
        found.append(("x11", lambda: Display("mutter")))
    return found


class InGnome(e2e.E2E):
    """Tests of E2E, each in every GNOME session (in_each_session)."""

    def setUp(self):
        self.display = None
        self.program = None
        self.said = None

    def tearDown(self):
        self.end_session()

    def end_session(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.program = None
        if self.display:
            self.display.close()
        self.display = None

    def in_each_session(self, test):
        shots = e2e.SHOTS
        try:
            for name, open_display in sessions():
                with self.subTest(session=name):
                    e2e.SHOTS = os.path.join(shots, "gnome-" + name)
                    try:
                        self.display = open_display()
                        test(self)
                    finally:
                        self.end_session()
        finally:
            e2e.SHOTS = shots

    def test_f10_opens_the_menu_under_gnome(self):
        self.in_each_session(e2e.E2E.test_f10_opens_the_menu)

    def test_draws_figures_under_gnome(self):
        self.in_each_session(e2e.E2E.test_draws_figures)

    def test_menu_bar_follows_light_and_dark_themes_under_gnome(self):
        self.in_each_session(e2e.E2E.test_menu_bar_follows_light_and_dark_themes)


def load_tests(loader, tests, pattern):
    """Only this file's own tests, not those InGnome inherits, which need
    the display that E2E opens for each."""
    return unittest.TestSuite(InGnome(name) for name in loader.getTestCaseNames(InGnome)
                              if name.endswith("_under_gnome"))


if __name__ == "__main__":
    unittest.main()
