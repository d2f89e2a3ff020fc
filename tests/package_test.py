# SPDX-License-Identifier: MIT
"""The Debian package: built by CPack from this build folder, unpacked into a
scratch root, its desktop files validated, and the program started the way
its desktop entry says, in Xvfb.

    package_test.py BUILD_DIR
"""
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv[1])
del sys.argv[1:2]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from xdriver import Display, choose  # noqa: E402

DESKTOP_ID = "org.veltrano.Veltrano"


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.work], cwd=BUILD, check=True,
                       capture_output=True)
        cls.deb, = glob.glob(os.path.join(cls.work, "*.deb"))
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
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.installed(DESKTOP_ID + ".desktop"))
        return parser["Desktop Entry"]

    def test_declares_its_libraries_and_ships_everything(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("libqt6widgets6", depends)
        for pattern in ["bin/veltrano", "bin/veltrano-frames", "K0.bmp", "K75.bmp",
                        "hicolor/32x32/apps/veltrano.png", "hicolor/scalable/apps/veltrano.svg",
                        DESKTOP_ID + ".metainfo.xml"]:
            self.installed(pattern)

    def test_desktop_files_validate(self):
        subprocess.run(["desktop-file-validate", self.installed(DESKTOP_ID + ".desktop")],
                       check=True)
        subprocess.run(["appstreamcli", "validate", "--no-net",
                        self.installed(DESKTOP_ID + ".metainfo.xml")], check=True,
                       capture_output=True)

    def test_the_desktop_entry_starts_the_program_with_its_frames(self):
        entry = self.entry()
        frames = self.root + entry["Path"]
        self.assertTrue(os.path.isfile(os.path.join(frames, "K0.bmp")), entry["Path"])
        exe = os.path.join(os.path.dirname(self.installed("bin/veltrano")), entry["Exec"])
        display = Display()
        program = subprocess.Popen([exe], cwd=frames, env=display.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wid = display.window("  Veltrano")
            time.sleep(0.8)
            self.assertEqual(display.windows("veltrano"), [], "no message: the frames were found")
            choose(display, display.geometry(wid), 1)
            self.assertEqual(program.wait(10), 0)
        finally:
            if program.poll() is None:
                program.kill()
            display.close()


if __name__ == "__main__":
    unittest.main()
