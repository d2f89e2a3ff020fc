# SPDX-License-Identifier: MIT
"""--version and --help of both programs, with no display to be had: the
version is CHANGELOG.md's top release, the answer on standard output.

    version_test.py CHANGELOG.md VELTRANO VELTRANO_FRAMES
"""
import os
import re
import subprocess
import sys
import unittest

CHANGELOG, PROGRAM, TOOL = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]


def top_release():
    with open(CHANGELOG, encoding="utf-8") as f:
        return re.search(r"^## (\d+\.\d+\.\d+) \(\d{4}-\d\d-\d\d\)$", f.read(), re.M).group(1)


def run(*args):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=30)


class Version(unittest.TestCase):
    def test_version_is_the_top_release(self):
        version = top_release()
        for exe, name in [(PROGRAM, "veltrano"), (TOOL, "veltrano-frames")]:
            with self.subTest(program=name):
                r = run(exe, "--version")
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, "%s %s\n" % (name, version), ""))

    def test_program_answers_without_a_display(self):
        r = run(PROGRAM, "--help")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: veltrano [TOOLKIT OPTIONS]\n"), r.stdout)
        for option in ["-display NAME", "-platform NAME", "--version"]:
            self.assertIn(option, r.stdout)
        # Alone, or a usage error; any other argument is the toolkit's, and
        # without a display the program says so.
        for args, status, err in [
                (["--help", "-display", ":1"], 2, "veltrano: --help takes no other argument\n"),
                (["--version", "x"], 2, "veltrano: --version takes no other argument\n"),
                (["-name", "--help"], 1, "veltrano: cannot open the display"
                 " (neither DISPLAY nor WAYLAND_DISPLAY is set)\n")]:
            with self.subTest(args=args):
                r = run(PROGRAM, *args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, "", err))


if __name__ == "__main__":
    unittest.main()
