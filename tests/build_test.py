# SPDX-License-Identifier: MIT
"""The build as a packager drives it, in a build folder of its own: with
BUILD_TESTING off it builds no test or benchmark; installed at a prefix
(and again at another one, and staged with DESTDIR) its files name that
prefix and it starts from its desktop entry; the uninstall target removes
exactly what the last install put there and the folders it made, and
refuses a staged install or one at another prefix.

    build_test.py SOURCE_DIR
"""
import configparser
import glob
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv[1])
del sys.argv[1:2]
from frames import FRAME_FILES  # noqa: E402
from needs import require  # noqa: E402
from start_and_quit import starts_without_a_message  # noqa: E402
from xdriver import X_TOOLS  # noqa: E402

require(*X_TOOLS)
DESKTOP_ID = "org.veltrano.Veltrano"


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def tree(top):
    """Every path under `top`, relative to it."""
    found = []
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(folder, name), top))
    return sorted(found)


def run(*cmd, env=None):
    return subprocess.run(cmd, capture_output=True, text=True, env=env)


class Build(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.build = os.path.join(cls.work, "build")
        # A folder that is there before the install and stays after it.
        cls.root = os.path.join(cls.work, "root")
        os.makedirs(os.path.join(cls.root, "opt"))
        cls.prefix = os.path.join(cls.root, "opt", "veltrano", "1")
        query = os.path.join(cls.build, ".cmake", "api", "v1", "query", "codemodel-v2")
        os.makedirs(os.path.dirname(query))
        open(query, "w").close()
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        cls.env = env
        # Neither GoogleTest nor Google Benchmark may even be looked for.
        subprocess.run(["cmake", "-S", SOURCE, "-B", cls.build, "-DBUILD_TESTING=OFF",
                        "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                        "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                        "-DCMAKE_INSTALL_PREFIX=" + cls.prefix],
                       check=True, capture_output=True, env=env)
        subprocess.run(["cmake", "--build", cls.build, "-j", str(os.cpu_count() or 2)],
                       check=True, capture_output=True, env=env)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def tearDown(self):
        for path in glob.glob(os.path.join(self.work, "*")):
            if path not in (self.build, self.root):
                shutil.rmtree(path)
        shutil.rmtree(os.path.join(self.root, "opt", "veltrano"), ignore_errors=True)
        for name in ["install_manifest.txt", "install_record.txt"]:
            if os.path.exists(os.path.join(self.build, name)):
                os.remove(os.path.join(self.build, name))

    def install(self, prefix=None, destdir=None):
        env = dict(self.env, DESTDIR=destdir) if destdir else self.env
        cmd = ["cmake", "--install", self.build] + (["--prefix", prefix] if prefix else [])
        subprocess.run(cmd, check=True, capture_output=True, env=env)

    def uninstall(self):
        return run("cmake", "--build", self.build, "--target", "uninstall", env=self.env)

    def test_no_test_or_benchmark_target(self):
        reply = os.path.join(self.build, ".cmake", "api", "v1", "reply")
        index, = glob.glob(os.path.join(reply, "index-*.json"))
        with open(index) as f:
            model_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
        with open(os.path.join(reply, model_file)) as f:
            config, = json.load(f)["configurations"]
        folders = [d["source"] for d in config["directories"]]
        self.assertEqual(folders, ["."])
        names = {t["name"] for t in config["targets"]}
        self.assertTrue({"veltrano", "veltrano-frames"} <= names, names)
        for name in names:
            self.assertFalse(name.endswith(("_tests", "_bench")), name)
        listing = run("ctest", "-N", "--test-dir", self.build).stdout
        self.assertIn("Total Tests: 0", listing)

    def test_uninstall_removes_the_install_and_the_folders_it_made(self):
        # Twice: the folders the first install made are still its own.
        self.install()
        self.install()
        entry = desktop_entry(os.path.join(self.prefix, "share", "applications",
                                           DESKTOP_ID + ".desktop"))
        self.assertEqual((entry["Exec"], entry["Path"]),
                         (self.prefix + "/bin/veltrano", self.prefix + "/share/veltrano/frames"))
        self.assertEqual((entry["Name[ru]"], entry["StartupNotify"]), ("Велтрано", "true"))
        for key in ["Comment[ru]", "Keywords[ru]"]:
            self.assertTrue(entry[key], key)
        starts_without_a_message(self, entry["Exec"], entry["Path"])
        self.assertIn("opt/veltrano/1/share/doc/veltrano/LICENSE", tree(self.root))
        r = self.uninstall()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(tree(self.root), ["opt"])
        r = self.uninstall()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("records no finished install", r.stdout + r.stderr)
        # A file of someone else's in a folder the install made stays, with
        # its folders.
        self.install()
        open(os.path.join(self.prefix, "share", "applications", "other.desktop"), "w").close()
        self.assertEqual(self.uninstall().returncode, 0)
        self.assertEqual(tree(self.root), ["opt", "opt/veltrano", "opt/veltrano/1",
                                           "opt/veltrano/1/share",
                                           "opt/veltrano/1/share/applications",
                                           "opt/veltrano/1/share/applications/other.desktop"])

    def test_a_staged_or_other_install_is_refused(self):
        self.install()
        before = tree(self.root)
        staged = os.path.join(self.work, "staged")
        other = os.path.join(self.work, "other")
        for kind, install, expected in [
                ("DESTDIR", lambda: self.install(destdir=staged), "went to DESTDIR=" + staged),
                ("prefix", lambda: self.install(prefix=other), "was at " + other)]:
            with self.subTest(kind=kind):
                install()
                r = self.uninstall()
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(expected, " ".join((r.stdout + r.stderr).split()))
                self.assertEqual(tree(self.root), before, "the real install is untouched")
        self.assertTrue(os.path.exists(staged + self.prefix + "/bin/veltrano"))
        self.assertTrue(os.path.exists(other + "/bin/veltrano"))

    def reseal(self, edit):
        """Rewrites the record through `edit` with a seal that matches it."""
        path = os.path.join(self.build, "install_record.txt")
        with open(path) as f:
            text = f.read()
        text = edit(text[:text.rindex("seal=")])
        with open(path, "w") as f:
            f.write(text + "seal=%s\n" % hashlib.sha256(text.encode()).hexdigest())

    def test_uninstall_removes_only_what_is_its_own(self):
        # Each row spoils an install its own way; what it names must come
        # through the uninstall as it was, and the uninstall says why.
        p, w = self.prefix, self.work
        frames = p + "/share/veltrano/frames"
        desktop = p + "/share/applications/" + DESKTOP_ID + ".desktop"

        def move_and_link(folder, to):
            shutil.move(folder, to)
            os.symlink(to, folder)

        def changed():
            with open(desktop, "w") as f:
                f.write("someone's own\n")
            os.mkdir(w + "/mine")
            shutil.copy(p + "/share/doc/veltrano/LICENSE", w + "/mine/LICENSE")
            os.remove(p + "/share/doc/veltrano/LICENSE")
            os.symlink(w + "/mine/LICENSE", p + "/share/doc/veltrano/LICENSE")

        def listed_outside():
            os.mkdir(w + "/outside")
            for path in [w + "/outside/victim", self.root + "/opt/victim"]:
                with open(path, "w") as f:
                    f.write("victim")
            with open(os.path.join(self.build, "install_manifest.txt"), "a") as f:
                f.write("\n" + w + "/outside/victim\n")
            sum_ = hashlib.sha256(b"victim").hexdigest()
            self.reseal(lambda t: t + "file=%s %s/opt/victim\nfile=%s %s/../../victim\n"
                        % (sum_, self.root, sum_, p))

        def staged(reseal):
            def spoil():
                self.install(destdir=w + "/staged")
                edit = (lambda t: t.replace("destdir=" + w + "/staged\n", "destdir=\n"))
                if reseal:
                    self.reseal(edit)
                else:
                    path = os.path.join(self.build, "install_record.txt")
                    with open(path) as f:
                        text = f.read()
                    with open(path, "w") as f:
                        f.write(edit(text))
            return spoil

        kept = "of the files listed were kept"
        leads = "uninstall: %s leads to" % p
        # name, spoil, messages, what stays as it was, what is removed
        for name, spoil, messages, stays, gone in [
                ("a frames folder replaced by a link", lambda: move_and_link(frames, w + "/other"),
                 ["Keeping %s/K0.bmp: a link on the way leads to %s/other" % (frames, w), kept],
                 [w + "/other/" + f for f in FRAME_FILES], desktop),
                ("bin replaced by a link", lambda: move_and_link(p + "/bin", w + "/bin"),
                 ["Keeping %s/bin/veltrano: a link on the way" % p, kept],
                 [w + "/bin/veltrano", w + "/bin/veltrano-frames"], desktop),
                ("files changed since the install", changed,
                 ["Keeping %s: changed since the install" % desktop,
                  "Keeping %s/share/doc/veltrano/LICENSE: no longer the file installed" % p, kept],
                 [desktop, w + "/mine/LICENSE"], p + "/bin/veltrano"),
                ("paths listed outside the prefix", listed_outside,
                 ["Keeping %s/outside/victim: the install did not record it" % w,
                  "Keeping %s/opt/victim: outside %s" % (self.root, p),
                  "Keeping %s/../../victim: outside %s" % (p, p), kept],
                 [w + "/outside/victim", self.root + "/opt/victim"], desktop),
                ("the prefix replaced by a link", lambda: move_and_link(p, w + "/moved"),
                 [leads], [w + "/moved/bin/veltrano"], None),
                ("a staged record's destdir emptied", staged(False), ["does not match its seal"],
                 [p + "/bin/veltrano"], None),
                ("... and sealed again", staged(True), [leads], [p + "/bin/veltrano"], None)]:
            with self.subTest(name):
                self.install()
                spoil()
                before = {}
                for path in stays:
                    with open(path, "rb") as f:
                        before[path] = f.read()
                r = self.uninstall()
                out = " ".join((r.stdout + r.stderr).split())
                self.assertNotEqual(r.returncode, 0, out)
                for message in messages:
                    self.assertIn(message, out)
                self.assertTrue(os.path.exists(os.path.join(self.build, "install_record.txt")),
                                "the record stays for what is left")
                for path, content in before.items():
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), content, path)
                if gone:
                    self.assertFalse(os.path.exists(gone), "what is still its own is removed")
                self.tearDown()
                if os.path.exists(self.root + "/opt/victim"):
                    os.remove(self.root + "/opt/victim")

    def test_paths_name_the_install_prefix(self):
        real = os.path.join(self.work, "real", "veltrano")
        for prefix, destdir in [("/opt/veltrano-test", os.path.join(self.work, "staged")),
                                (real, None)]:
            with self.subTest(prefix=prefix, destdir=destdir):
                self.install(prefix, destdir)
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
