# SPDX-License-Identifier: MIT
"""veltrano-frames as a user runs it:
frames_tool_test.py VELTRANO_FRAMES FRAMES_DIR MANUAL_PAGE"""
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

from frames import FRAME_FILES
from needs import CONVERT, as_root, require
from xdriver import bmp_file_header, bmp_info_header, read_bmp24

TOOL = os.path.abspath(sys.argv[1])
FRAMES = os.path.abspath(sys.argv[2])
MANUAL_PAGE = os.path.abspath(sys.argv[3])
del sys.argv[1:4]

# ImageMagick reads the exported PNG files back; man formats the manual page.
require(CONVERT, "man")

NAMES = FRAME_FILES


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
        # Into a folder that is there, and into one it makes.
        for folder in [self.dir, os.path.join(self.dir, "wheel")]:
            with self.subTest(folder=folder):
                r = run("make", folder)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                self.assertEqual(sorted(n for n in os.listdir(folder) if n != "wheel"),
                                 sorted(NAMES))
                for name in NAMES:
                    with open(os.path.join(folder, name), "rb") as a, \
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
        raw = subprocess.run([CONVERT, out, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        expected = bytes(c for row in read_bmp24(os.path.join(FRAMES, "K45.bmp"))
                         for px in row for c in px)
        self.assertEqual(raw, expected)

    def test_pictures_the_file_holds_little_of(self):
        """Pictures that claim 8192 x 8192 in a few bytes: check holds little
        memory; export shows what the data does not reach as black."""
        def bmp(width, height, pixels):
            return bmp_file_header(54) + bmp_info_header(width, height, 24) + pixels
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
        raw = subprocess.run([CONVERT, out, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        self.assertEqual(raw, bytes(6) + bytes((0x30, 0x20, 0x10)) + bytes(3))

    def test_failures_write_nothing_and_say_why(self):
        bad = os.path.join(self.dir, "bad.bmp")
        with open(bad, "wb") as f:
            f.write(b"XY" + bytes(60))
        out = os.path.join(self.dir, "out.png")
        rows = [
            (("export", bad, out), 1, "veltrano-frames: %s: Bitmap image is not valid.\n" % bad),
            (("export", out + ".bmp", out), 1,
             'veltrano-frames: Cannot open file "%s.bmp". No such file or directory.\n' % out),
            (("export", os.path.join(FRAMES, "K0.bmp"), os.path.join(self.dir, "no", "o.png")),
             1, None),
            # A missing folder is made, its missing parent is not.
            (("make", os.path.join(self.dir, "missing", "wheel")), 1,
             "veltrano-frames: %s: No such file or directory\n"
             % os.path.join(self.dir, "missing", "wheel")),
            (("export", os.path.join(FRAMES, "K0.bmp"), ""), 1,
             "veltrano-frames: : No such file or directory\n"),
            ((), 2, None),
            (("roll",), 2, None),
            (("check", "a", "b"), 2, None),
            (("export", bad), 2, None),
            (("check", "--help", "x"), 2, None),
            (("make", "x", "--help"), 2, None),
            (("--help", "x"), 2, None),
            (("--version", "--help"), 2, None),
            (("make", "-x"), 2, None),
            (("export", "-x", bad), 2, None),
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
                    self.assertIn("Usage: veltrano-frames", r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.bmp"])

    def test_help_and_version(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("check [DIR]", r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^veltrano-frames \d+\.\d+\.\d+\n$")
        for command, synopsis in [("make", "make DIR"), ("check", "check [DIR]"),
                                  ("export", "export FILE.bmp OUT.png")]:
            with self.subTest(command=command):
                r = run(command, "--help", cwd=self.dir)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(r.stdout.startswith("Usage: veltrano-frames %s\n" % synopsis))
                self.assertEqual(os.listdir(self.dir), [])

    def test_help_and_manual_page_say_the_same(self):
        # Each entry of --help ("  TERM" and its lines indented by six) is in
        # the manual page as formatted for reading, words and order alike.
        page = subprocess.run(["man", "-l", MANUAL_PAGE], capture_output=True, text=True,
                              check=True, env=dict(os.environ, LC_ALL="C", MANWIDTH="80"))
        self.assertEqual(page.stderr, "")
        manual = " ".join(page.stdout.split())
        entries = re.findall(r"^  (\S.*)\n((?:      .*\n)+)", run("--help").stdout, re.M)
        self.assertGreaterEqual(len(entries), 9)  # three commands, three options, three statuses
        for term, text in entries:
            with self.subTest(term=term):
                self.assertIn(" ".join((term + " " + text).split()), manual)

    def test_operands_after_double_dash(self):
        r = run("export", "--", os.path.join(FRAMES, "K0.bmp"), "-x.png", cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(os.listdir(self.dir), ["-x.png"])


class ExportTargets(unittest.TestCase):
    """What stands at the output path keeps its kind; the PNG arrives there."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.bmp = os.path.join(FRAMES, "K45.bmp")
        reference = os.path.join(self.dir, "reference.png")
        self.assertEqual(run("export", self.bmp, reference).returncode, 0)
        with open(reference, "rb") as f:
            self.png = f.read()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_links_are_followed_to_the_file_they_name(self):
        os.mkdir(self.path("sub"))
        with open(self.path("sub/old.png"), "wb") as f:
            f.write(b"old")
        os.chmod(self.path("sub/old.png"), 0o640)
        os.symlink("sub/old.png", self.path("link"))
        os.symlink("link", self.path("chain"))  # a link to a link
        os.symlink("sub/new.png", self.path("dangling"))
        for link, target in [("link", "sub/old.png"), ("chain", "sub/old.png"),
                             ("dangling", "sub/new.png")]:
            with self.subTest(link=link):
                r = run("export", self.bmp, self.path(link))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(os.path.islink(self.path(link)))
                self.assertTrue(stat.S_ISREG(os.lstat(self.path(target)).st_mode))
                self.assertEqual(self.read(target), self.png)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("sub/old.png")).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["new.png", "old.png"])

    def test_a_regular_file_is_replaced_whole_or_not_at_all(self):
        target = self.path("out.png")
        with open(target, "wb") as f:
            f.write(b"old")
        before = os.stat(target).st_ino
        bad = self.path("bad.bmp")
        with open(bad, "wb") as f:
            f.write(b"BM" + bytes(60))
        self.assertEqual(run("export", bad, target).returncode, 1)
        self.assertEqual(self.read("out.png"), b"old")
        self.assertEqual(run("export", self.bmp, target).returncode, 0)
        self.assertEqual(self.read("out.png"), self.png)
        self.assertNotEqual(os.stat(target).st_ino, before, "a new file took its place")
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.bmp", "out.png", "reference.png"])

    def test_a_write_that_fails_leaves_no_trace(self):
        # Files may not grow past 100 bytes: the picture's write fails
        # (EFBIG) once the target is open and its scratch file made.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
        os.mkdir(self.path("sub"))
        with open(self.path("sub/old.png"), "wb") as f:
            f.write(b"old")
        os.chmod(self.path("sub/old.png"), 0o640)
        os.symlink("sub/old.png", self.path("link"))
        os.symlink("sub/new.png", self.path("dangling"))
        for args, path in [(("export", self.bmp, self.path("sub/old.png")), "sub/old.png"),
                           (("export", self.bmp, self.path("sub/made.png")), "sub/made.png"),
                           (("export", self.bmp, self.path("link")), "link"),
                           (("export", self.bmp, self.path("dangling")), "dangling"),
                           (("make", self.path("wheel")), "wheel/K0.bmp")]:
            with self.subTest(args=args):
                r = subprocess.run([TOOL, *args], capture_output=True, text=True,
                                   preexec_fn=small_files)
                self.assertEqual((r.returncode, r.stderr),
                                 (1, "veltrano-frames: %s: File too large\n" % self.path(path)))
                self.assertEqual(sorted(os.listdir(self.path("sub"))), ["old.png"])
                self.assertEqual(self.read("sub/old.png"), b"old")
                self.assertEqual(stat.S_IMODE(os.stat(self.path("sub/old.png")).st_mode), 0o640)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["dangling", "link", "reference.png", "sub"])

    def test_exports_while_links_flip(self):
        # Another process swaps a link over and over (a new link renamed
        # over the old one) while exports go through it: each export lands
        # whole in one of the two places, none fails, no scratch file stays.
        os.mkdir(self.path("A"))
        os.mkdir(self.path("B"))
        os.symlink("short.png", self.path("A/final.png"))
        for link, choices, out, places in [
                ("d", ("A", "B"), "d/out.png", ["A/out.png", "B/out.png"]),
                # Of other lengths, so that the link changes size under a reader.
                ("A/final.png", ("short.png", "x" * 200 + ".png"), "A/final.png",
                 ["A/short.png", "A/" + "x" * 200 + ".png"])]:
            with self.subTest(link=link):
                os.symlink(choices[0], self.path(link + ".new"))
                os.replace(self.path(link + ".new"), self.path(link))
                flipper = subprocess.Popen(
                    [sys.executable, "-c", "import os, sys\n"
                     "link, a, b = sys.argv[1:]\n"
                     "while True:\n"
                     "    for target in (a, b):\n"
                     "        os.symlink(target, link + '.new')\n"
                     "        os.replace(link + '.new', link)\n",
                     self.path(link), *choices])
                try:
                    failures = [r.stderr for r in (run("export", self.bmp, self.path(out))
                                                   for _ in range(200)) if r.returncode != 0]
                finally:
                    flipper.kill()
                    flipper.wait()
                self.assertEqual(failures, [])
                landed = [p for p in places if os.path.exists(self.path(p))]
                self.assertTrue(landed)
                for p in landed:
                    self.assertEqual(self.read(p), self.png)
        left = [name for folder in ("A", "B") for name in os.listdir(self.path(folder))
                if name.startswith(".")]
        self.assertEqual(left, [])

    def test_a_fifo_is_written_in_place(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        got = []

        def read():
            with open(fifo, "rb") as f:
                got.append(f.read())
        reader = threading.Thread(target=read)
        reader.start()
        r = run("export", self.bmp, fifo)
        reader.join(10)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(got, [self.png])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    def test_standard_output(self):
        os.symlink("/dev/stdout", self.path("out.png"))
        for path in ["-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", self.path("out.png")]:
            with self.subTest(path=path):
                r = subprocess.run([TOOL, "export", self.bmp, path], capture_output=True)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, self.png)
                # Closed, it is an error, not silence: every name of it is
                # written through our own descriptor, never opened anew.
                r = subprocess.run([TOOL, "export", self.bmp, path], capture_output=True,
                                   text=True, preexec_fn=lambda: os.close(1))
                name = "standard output" if path == "-" else path
                self.assertEqual((r.returncode, r.stderr),
                                 (1, "veltrano-frames: %s: Bad file descriptor\n" % name))
        # Appended to, as "-" is, not cut short by opening it anew.
        with open(self.path("log"), "wb") as log:
            log.write(b"before\n")
        with open(self.path("log"), "ab") as log:
            r = subprocess.run([TOOL, "export", self.bmp, "/dev/stdout"], stdout=log)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.read("log"), b"before\n" + self.png)

    @as_root("making device nodes (mknod) needs")
    def test_devices_are_written_in_place(self):
        os.mknod(self.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.mknod(self.path("full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        for name, status, message in [
                ("null", 0, ""),
                ("full", 1, "veltrano-frames: %s: No space left on device\n" % self.path("full"))]:
            with self.subTest(name=name):
                r = run("export", self.bmp, self.path(name))
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, "", message))
                self.assertTrue(stat.S_ISCHR(os.lstat(self.path(name)).st_mode))
        self.assertEqual(sorted(os.listdir(self.dir)), ["full", "null", "reference.png"])

    def test_make_writes_through_links(self):
        os.mkdir(self.path("real"))
        os.symlink("real", self.path("folder"))  # a linked folder
        os.symlink("../K0-elsewhere.bmp", self.path("real/K0.bmp"))
        r = run("make", self.path("folder"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(os.path.islink(self.path("real/K0.bmp")))
        with open(os.path.join(FRAMES, "K0.bmp"), "rb") as f:
            self.assertEqual(self.read("K0-elsewhere.bmp"), f.read())
        self.assertEqual(sorted(os.listdir(self.path("real"))), sorted(NAMES))


if __name__ == "__main__":
    unittest.main()
