# SPDX-License-Identifier: MIT
"""The Wayland frame's tiled edges as a packager asks for them at configure
time (VELTRANO_WAYLAND_TILING): AUTO takes Qt's private Wayland client
module where this system has it, ON insists on it, OFF leaves it out, each
saying so; a value it does not know is refused. Each case is configured in
a build folder of its own (without tests, which it does not need).

    tiling_option_test.py SOURCE_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv[1])
del sys.argv[1:2]

SAID = "-- Wayland frame: "
ON = "-- Wayland frame: tiled edges on, from Qt "
OFF = "-- Wayland frame: tiled edges off: "
SWITCHED_OFF = "-- Wayland frame: tiled edges off: VELTRANO_WAYLAND_TILING is OFF"
INSISTED = "VELTRANO_WAYLAND_TILING is ON, but "
UNKNOWN = "VELTRANO_WAYLAND_TILING is AUTO, ON or OFF, not '%s'"
# The one source file that reads the tiled edges.
READER = "src/platform/toolkit/wayland/WaylandTitleBar.cpp"


class Configured:
    """The configure step of a build with VELTRANO_WAYLAND_TILING=`value`:
    its status, what it said of the tiled edges, its error text with the
    lines joined, and whether the reader is compiled with them."""

    def __init__(self, work, value):
        build = tempfile.mkdtemp(dir=work)
        r = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DBUILD_TESTING=OFF",
                            "-DVELTRANO_WAYLAND_TILING=" + value],
                           capture_output=True, text=True)
        self.status = r.returncode
        self.said = [line for line in r.stdout.splitlines() if line.startswith(SAID)]
        self.error = " ".join(r.stderr.split())
        self.reads_tiling = None
        commands = os.path.join(build, "compile_commands.json")
        if os.path.exists(commands):
            with open(commands) as f:
                flags = [c["command"] for c in json.load(f) if c["file"].endswith(READER)]
            self.reads_tiling = any(" -DVELTRANO_WAYLAND_TILING " in c + " " for c in flags)


class TilingOption(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.auto = Configured(cls.work, "AUTO")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_auto_says_what_it_found(self):
        self.assertEqual(self.auto.status, 0, self.auto.error)
        self.assertEqual(len(self.auto.said), 1, self.auto.said)
        on = self.auto.said[0].startswith(ON)
        self.assertTrue(on or self.auto.said[0].startswith(OFF), self.auto.said)
        self.assertNotEqual(self.auto.said, [SWITCHED_OFF])
        self.assertEqual(self.auto.reads_tiling, on)

    def test_on_builds_with_them_or_fails_saying_why(self):
        for value in ["ON", "on"]:
            with self.subTest(value=value):
                on = Configured(self.work, value)
                if self.auto.said[0].startswith(ON):
                    self.assertEqual((on.status, on.said, on.reads_tiling),
                                     (0, self.auto.said, True))
                else:
                    # The reason AUTO gave, as the error.
                    reason = self.auto.said[0][len(OFF):]
                    self.assertNotEqual(on.status, 0)
                    self.assertIn(INSISTED + reason, on.error)

    def test_off_leaves_them_out_whatever_is_installed(self):
        for value in ["OFF", "Off"]:
            with self.subTest(value=value):
                off = Configured(self.work, value)
                self.assertEqual((off.status, off.said, off.reads_tiling),
                                 (0, [SWITCHED_OFF], False), off.error)

    def test_an_unknown_value_is_refused(self):
        for value in ["yes", "1", ""]:
            with self.subTest(value=value):
                bad = Configured(self.work, value)
                self.assertNotEqual(bad.status, 0)
                self.assertIn(UNKNOWN % value, bad.error)
                self.assertEqual(bad.said, [])


if __name__ == "__main__":
    unittest.main()
