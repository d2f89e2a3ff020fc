# SPDX-License-Identifier: MIT
"""veltrano-frames as a user runs it: frames_tool_test.py VELTRANO_FRAMES FRAMES_DIR"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.abspath(sys.argv[1])
FRAMES = os.path.abspath(sys.argv[2])
del sys.argv[1:3]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from xdriver import read_bmp24  # noqa: E402

NAMES = ["K0.bmp", "K15.bmp", "K30.bmp", "K45.bmp", "K60.bmp", "K75.bmp"]


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, cwd=cwd)


class FramesTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def copy_frames(self):
        for name in NAMES:
            shutil.copy(os.path.join(FRAMES, name), self.dir)

    def test_make_writes_the_shipped_pictures(self):
        r = run("make", self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(NAMES))
        for name in NAMES:
            with open(os.path.join(self.dir, name), "rb") as a, \
                    open(os.path.join(FRAMES, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_check_reports_like_the_program(self):
        self.copy_frames()
        r = run("check", self.dir)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "".join("%s: 100 x 100\n" % n for n in NAMES))
        os.truncate(os.path.join(self.dir, "K30.bmp"), 0)
        os.remove(os.path.join(self.dir, "K45.bmp"))
        r = run("check", cwd=self.dir)  # the current directory, as the program
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.splitlines(), [
            "K0.bmp: 100 x 100",
            "K15.bmp: 100 x 100",
            "K30.bmp: empty (length 0), draws nothing",
            'K45.bmp: Cannot open file "%s/K45.bmp". No such file or directory.'
            % os.path.realpath(self.dir),
        ])
        with open(os.path.join(self.dir, "K0.bmp"), "wb") as f:
            f.write(b"0123456789")
        r = run("check", self.dir)
        self.assertEqual((r.returncode, r.stdout), (1, "K0.bmp: Stream read error.\n"))

    def test_export_writes_the_picture_as_drawn(self):
        out = os.path.join(self.dir, "wheel.png")
        r = run("export", os.path.join(FRAMES, "K45.bmp"), out)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        convert = "/usr/bin/convert-im6.q16" if os.path.exists("/usr/bin/convert-im6.q16") \
            else "convert"
        raw = subprocess.run([convert, out, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        expected = bytes(c for row in read_bmp24(os.path.join(FRAMES, "K45.bmp"))
                         for px in row for c in px)
        self.assertEqual(raw, expected)

    def test_pictures_the_file_holds_little_of(self):
        """Pictures that claim 8192 x 8192 in a few bytes: check holds little
        memory; export shows what the data does not reach as black."""
        def bmp(width, height, pixels):
            return b"BM" + struct.pack("<IHHIIiiHHIIiiII", 0, 0, 0, 54, 40, width, height, 1,
                                       24, 0, 0, 2835, 2835, 0, 0) + pixels
        for name in NAMES:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(bmp(8192, 8192, b"\x10\x20\x30"))
        child = subprocess.Popen([TOOL, "check", self.dir], stdout=subprocess.PIPE, text=True)
        output = child.stdout.read()
        child.stdout.close()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual((child.returncode, output),
                         (0, "".join("%s: 8192 x 8192\n" % n for n in NAMES)))
        # Stored in full, each would take 256 MiB.
        self.assertLess(usage.ru_maxrss, 128 * 1024, "KiB at most")
        small = os.path.join(self.dir, "small.bmp")
        with open(small, "wb") as f:
            f.write(bmp(2, 2, b"\x10\x20\x30"))  # the bottom row's first pixel
        out = os.path.join(self.dir, "small.png")
        self.assertEqual(run("export", small, out).returncode, 0)
        convert = "/usr/bin/convert-im6.q16" if os.path.exists("/usr/bin/convert-im6.q16") \
            else "convert"
        raw = subprocess.run([convert, out, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        self.assertEqual(raw, bytes(6) + bytes((0x30, 0x20, 0x10)) + bytes(3))

    def test_failures_write_nothing_and_say_why(self):
        bad = os.path.join(self.dir, "bad.bmp")
        with open(bad, "wb") as f:
            f.write(b"XY" + bytes(60))
        out = os.path.join(self.dir, "out.png")
        rows = [
            (("export", bad, out), 1, "veltrano-frames: %s: Bitmap image is not valid.\n" % bad),
            (("export", os.path.join(FRAMES, "K0.bmp"), os.path.join(self.dir, "no", "o.png")),
             1, None),
            (("make", os.path.join(self.dir, "missing")), 1, None),
            ((), 2, None),
            (("roll",), 2, None),
            (("check", "a", "b"), 2, None),
            (("export", bad), 2, None),
        ]
        for args, status, message in rows:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, status)
                self.assertEqual(r.stdout, "")
                self.assertTrue(r.stderr.startswith("veltrano-frames: "), r.stderr)
                self.assertNotIn("Traceback", r.stderr)
                if message:
                    self.assertEqual(r.stderr, message)
                if status == 2:
                    self.assertIn("usage: veltrano-frames", r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.bmp"])

    def test_help_and_version(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("check [DIR]", r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^veltrano-frames \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
