# SPDX-License-Identifier: MIT
"""The Debian package: built by CPack from this build folder, checked by
lintian, unpacked into a scratch root, its desktop files validated, and the
program started the way its desktop entry says, in Xvfb; and installs with
`cmake --install --prefix` at two prefixes.

    package_test.py BUILD_DIR
"""
import configparser
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv[1])
del sys.argv[1:2]
from xdriver import Display, choose

DESKTOP_ID = "org.veltrano.Veltrano"
# The sanitizer build goes without Debian's hardening flags (fortify does not
# work with the sanitizers' own versions of those functions, nor without
# optimisation), so lintian rightly calls its programs unhardened there.
SANITIZED = os.environ.get("VELTRANO_SANITIZED") == "1"


def build_package(folder, umask):
    """cpack into `folder` under `umask`, with fixed time stamps; the .deb's path."""
    subprocess.run(["cpack", "-G", "DEB", "-B", folder], cwd=BUILD, check=True,
                   capture_output=True, preexec_fn=lambda: os.umask(umask),
                   env=dict(os.environ, SOURCE_DATE_EPOCH="1798000000"))
    deb, = glob.glob(os.path.join(folder, "*.deb"))
    return deb


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


def starts_without_a_message(test, exe, cwd):
    """Starts `exe` in `cwd` in Xvfb: no message box, and it quits with 0."""
    display = Display()
    program = subprocess.Popen([exe], cwd=cwd, env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = display.window("  Veltrano")
        time.sleep(0.8)
        test.assertEqual(display.windows("veltrano"), [], "no message: the frames were found")
        choose(display, display.geometry(wid), 1)
        test.assertEqual(program.wait(10), 0)
    finally:
        if program.poll() is None:
            program.kill()
        display.close()


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.deb = build_package(os.path.join(cls.work, "022"), 0o022)
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def installed(self, pattern):
        found = glob.glob(os.path.join(self.root, "**", pattern), recursive=True)
        self.assertEqual(len(found), 1, pattern)
        return found[0]

    def entry(self):
        return desktop_entry(self.installed(DESKTOP_ID + ".desktop"))

    def test_declares_its_libraries_and_ships_everything(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("libqt6widgets6", depends)
        for pattern in ["bin/veltrano", "bin/veltrano-frames", "K0.bmp", "K75.bmp",
                        "hicolor/32x32/apps/veltrano.png", "hicolor/scalable/apps/veltrano.svg",
                        DESKTOP_ID + ".metainfo.xml", "man1/veltrano.1.gz",
                        "man1/veltrano-frames.1.gz", "doc/veltrano/copyright",
                        "doc/veltrano/changelog.gz"]:
            self.installed(pattern)

    def test_lintian_finds_nothing_to_fix(self):
        # Only the maintainer's address is left to the packager
        # (VELTRANO_MAINTAINER); every other error or warning, and any
        # hardening tag, is ours to fix.
        r = subprocess.run(["lintian", "--pedantic", "-I", "--no-tag-display-limit", self.deb],
                           capture_output=True, text=True)
        self.assertNotIn("Traceback", r.stderr)
        maintainer = subprocess.run(["dpkg-deb", "-f", self.deb, "Maintainer"],
                                    capture_output=True, text=True, check=True).stdout
        address = maintainer[maintainer.index("<") + 1:maintainer.index(">")]
        complaints = []
        for line in r.stdout.splitlines():
            level, tag = line[:2], line.split()[2]
            if tag.startswith("bogus-mail-host") and address in line:
                continue
            if level in ("E:", "W:") or (tag.startswith("hardening-") and not SANITIZED):
                complaints.append(line)
        self.assertEqual(complaints, [], r.stdout)

    def test_the_same_bytes_whatever_the_umask(self):
        again = build_package(os.path.join(self.work, "002"), 0o002)
        with open(self.deb, "rb") as a, open(again, "rb") as b:
            self.assertTrue(a.read() == b.read(), "the package depends on the umask")
        listing = subprocess.run(["dpkg-deb", "-c", again], capture_output=True, text=True,
                                 check=True).stdout
        modes = {line.split()[0] for line in listing.splitlines()}
        self.assertEqual(modes, {"drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x"})

    def test_changelog_and_manual_pages(self):
        with gzip.open(self.installed("doc/veltrano/changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertRegex(changelog, r"^veltrano \(1\.0\.0\) unstable; urgency=medium\n")
        self.assertRegex(changelog, r"\n -- .+ <.+>  \w\w\w, \d\d \w\w\w \d{4} [\d:]{8} \+0000\n$")
        for page in ["veltrano.1.gz", "veltrano-frames.1.gz"]:
            with self.subTest(page=page):
                r = subprocess.run(["man", "--warnings", "-l", self.installed("man1/" + page)],
                                   capture_output=True, text=True,
                                   env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                if page == "veltrano.1.gz":
                    self.assertIn("/usr/share/veltrano/frames", r.stdout)

    def test_desktop_files_validate(self):
        subprocess.run(["desktop-file-validate", self.installed(DESKTOP_ID + ".desktop")],
                       check=True)
        subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net",
                        self.installed(DESKTOP_ID + ".metainfo.xml")], check=True,
                       capture_output=True)

    def test_the_desktop_entry_starts_the_program_with_its_frames(self):
        entry = self.entry()
        self.assertEqual((entry["Exec"], entry["Path"]),
                         ("/usr/bin/veltrano", "/usr/share/veltrano/frames"))
        starts_without_a_message(self, self.root + entry["Exec"], self.root + entry["Path"])


class Install(unittest.TestCase):
    """cmake --install at the prefix given then, not the configured one."""

    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_paths_name_the_install_prefix(self):
        real = os.path.join(self.work, "real", "veltrano")
        for prefix, destdir in [("/opt/veltrano-test", os.path.join(self.work, "staged")),
                                (real, None)]:
            with self.subTest(prefix=prefix, destdir=destdir):
                env = dict(os.environ)
                env.pop("DESTDIR", None)
                if destdir:
                    env["DESTDIR"] = destdir
                subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env,
                               check=True, capture_output=True)
                root = destdir or ""
                entry = desktop_entry(
                    root + prefix + "/share/applications/" + DESKTOP_ID + ".desktop")
                self.assertEqual((entry["Exec"], entry["Path"]),
                                 (prefix + "/bin/veltrano", prefix + "/share/veltrano/frames"))
                with gzip.open(root + prefix + "/share/man/man1/veltrano.1.gz", "rt") as f:
                    self.assertIn(prefix + "/share/veltrano/frames", f.read())
                starts_without_a_message(self, root + entry["Exec"], root + entry["Path"])
        self.assertFalse(os.path.exists("/opt/veltrano-test"), "DESTDIR was honoured")


if __name__ == "__main__":
    unittest.main()
