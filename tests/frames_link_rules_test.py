# SPDX-License-Identifier: MIT
"""veltrano-frames export run as root against links another user planted:
the kernel's rules for links (fs.protected_symlinks) decide where the output
goes, as they decide for any program that opens the path.
frames_link_rules_test.py VELTRANO_FRAMES FRAMES_DIR

Needs root: only root can own a folder, plant links as another user and
switch fs.protected_symlinks on. That setting belongs to the whole machine,
not to a namespace (one written from a user namespace of our own changes the
machine's), so it is switched on for the test alone and put back after it."""
import fcntl
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from needs import require_root

TOOL = os.path.abspath(sys.argv[1])
FRAMES = os.path.abspath(sys.argv[2])
del sys.argv[1:3]

require_root("planting another user's links and setting fs.protected_symlinks take")

SETTING = "/proc/sys/fs/protected_symlinks"


def kernel_opens(path):
    """Whether root's own open of `path` for writing gets through."""
    try:
        os.close(os.open(path, os.O_WRONLY | os.O_CREAT, 0o644))
        return True
    except PermissionError:
        return False


# Held while the setting is switched: two suites side by side (a build's and
# the sanitizer build's) would otherwise put it back under each other.
LOCK = os.path.join("/run/lock" if os.path.isdir("/run/lock") else "/tmp",
                    "veltrano-test-protected-symlinks.lock")


class ProtectedSymlinks(unittest.TestCase):
    def setUp(self):
        # O_NOFOLLOW: the folder is anyone's, and a link planted there must
        # not take root's open elsewhere.
        lock = os.open(LOCK, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW, 0o600)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(SETTING) as f:
            before = f.read().strip()
        if before != "1":
            with open(SETTING, "w") as f:
                f.write("1")

            def restore():
                with open(SETTING, "w") as f:
                    f.write(before)
            self.addCleanup(restore)
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.other = pwd.getpwnam("nobody").pw_uid
        # A folder anyone may write in, sticky as /tmp is, and a folder and
        # files of root's alone.
        for name, mode in [("sticky", 0o1777), ("plain", 0o755), ("private", 0o700)]:
            os.mkdir(self.path(name))
            os.chmod(self.path(name), mode)
        for name in ["secret", "mine.png"]:
            with open(self.path("private", name), "wb") as f:
                f.write(b"root's own")
            os.chmod(self.path("private", name), 0o600)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def plant(self, link, target, owner):
        os.symlink(target, self.path(link))
        os.lchown(self.path(link), owner, -1)

    def test_the_kernel_decides_where_links_lead(self):
        bmp = os.path.join(FRAMES, "K45.bmp")
        for link, target, owner, followed in [
                # Another user's link in a sticky folder: the kernel follows it
                # for that user only, neither to a file nor to a new one.
                ("sticky/picture.png", "../private/secret", self.other, False),
                ("sticky/dangling.png", "../private/new.png", self.other, False),
                # Root's own link there, and another user's link in a folder
                # only root may write in, are followed.
                ("sticky/mine.png", "../private/mine.png", 0, True),
                ("plain/theirs.png", "../private/secret", self.other, True)]:
            with self.subTest(link=link):
                self.plant(link, target, owner)
                final = os.path.normpath(os.path.join(os.path.dirname(self.path(link)), target))
                existed = os.path.exists(final)
                with open(final, "rb") if existed else open(os.devnull, "rb") as f:
                    old = f.read()
                r = subprocess.run([TOOL, "export", bmp, self.path(link)], capture_output=True,
                                   text=True)
                if followed:
                    self.assertEqual((r.returncode, r.stderr), (0, ""))
                    with open(final, "rb") as f:
                        self.assertTrue(f.read().startswith(b"\x89PNG"))
                    self.assertEqual(stat.S_IMODE(os.stat(final).st_mode), 0o600)
                else:
                    self.assertEqual((r.returncode, r.stderr),
                                     (1, "veltrano-frames: %s: Permission denied\n"
                                      % self.path(link)))
                    self.assertEqual(os.path.exists(final), existed)
                    if existed:
                        with open(final, "rb") as f:
                            self.assertEqual(f.read(), old)
                self.assertTrue(os.path.islink(self.path(link)))
                # As the kernel's own open through that path decides.
                self.assertEqual(kernel_opens(self.path(link)), followed)
        self.assertEqual(sorted(os.listdir(self.path("private"))),
                         ["mine.png", "secret"])
        self.assertEqual(sorted(os.listdir(self.path("sticky"))),
                         ["dangling.png", "mine.png", "picture.png"])


if __name__ == "__main__":
    unittest.main()
