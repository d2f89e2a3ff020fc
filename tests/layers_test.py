#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The source tree keeps its layers: every #include of ours reaches only the
same layer or a lower one, the programs stay out of the toolkit, and the
toolkit's and display servers' headers appear only in the files allowed them.

    layers_test.py SOURCE_DIR
"""
import os
import re
import sys
import unittest

# Lowest first. A file belongs to the first layer with a prefix of its path
# (relative to src/); it may include files of its own layer and lower ones.
LAYERS = [
    ("reader", ["bmp/"]),
    ("values", ["platform/Classes.", "platform/CommandLine.", "platform/Exceptions.",
                "platform/Text.", "platform/CurrentFolder.", "platform/UserTexts.",
                "platform/ChangedBoxes.", "platform/PixelStore.", "platform/HeldFill.",
                "platform/Types.", "app/FrameFiles.h"]),
    ("art", ["art/"]),
    ("seam", ["platform/Toolkit."]),
    ("units", ["platform/LoadPicture.", "platform/Surface.", "platform/PngWriter.",
               "platform/Menus.", "platform/Timers."]),
    ("graphics", ["platform/Graphics.", "platform/Controls."]),
    ("toolkit", ["platform/toolkit/"]),
    ("forms", ["platform/Form.", "platform/Application.", "platform/ErrorBoxes."]),
    ("programs", ["app/", "frames/"]),
]

# What a higher file still must not reach: the class library and the
# program reach the toolkit through platform/Toolkit.h alone; the frames
# tool reads and writes pictures without windows or the program.
FORBIDDEN = [
    ("platform/Form.", "platform/toolkit/"),
    ("platform/Application.", "platform/toolkit/"),
    ("platform/ErrorBoxes.", "platform/toolkit/"),
    ("app/", "platform/toolkit/"),
    ("frames/", "platform/toolkit/"),
    ("frames/", "platform/Form."),
    ("frames/", "platform/Application."),
    ("frames/", "platform/ErrorBoxes."),
    ("frames/", "platform/Controls."),
    ("frames/", "platform/Graphics."),
    ("frames/", "app/Unit1."),
]

# Inside the toolkit, each display server's code keeps to its folder:
# neither reaches the other, and of the rest of the toolkit only the doors
# include them (the probe, which reaches a display before the toolkit
# starts, and the window drivers' factory), so that a change to one server,
# or a new one, touches its own files. The server is told from the toolkit's
# platform name at the factory alone.
DRIVERS = ["platform/toolkit/x/", "platform/toolkit/wayland/"]
DRIVER_DOOR = "platform/toolkit/DisplayServer.cpp"
DOORS = [DRIVER_DOOR, "platform/toolkit/DisplayProbe.cpp"]
PLATFORM_NAME = re.compile(r"\bplatformName\s*\(")

# The toolkit and the display servers' libraries, and where they may appear.
SYSTEM = re.compile(r"^(Q[A-Za-z]*|Qt[A-Za-z]*/.*|xcb/.*|X11/.*|wayland-.*|xdg-shell-.*)$")
SYSTEM_ALLOWED = ["platform/toolkit/"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    for rank, (_, prefixes) in enumerate(LAYERS):
        if any(path.startswith(p) for p in prefixes):
            return rank
    return None


def problems(files):
    """files: {path under src/: text}. Every breach of the layers, as text."""
    found = []
    for path, text in sorted(files.items()):
        rank = layer_of(path)
        if rank is None:
            found.append("%s: in no layer" % path)
            continue
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if SYSTEM.match(name) and not any(path.startswith(a) for a in SYSTEM_ALLOWED):
                    found.append("%s: includes <%s>, which only %s may" %
                                 (path, name, ", ".join(SYSTEM_ALLOWED)))
                continue
            if name not in files:
                found.append('%s: includes "%s", which is not spelled from src/' % (path, name))
                continue
            target = layer_of(name)
            if target is not None and target > rank:
                found.append('%s (%s) reaches up to "%s" (%s)' %
                             (path, LAYERS[rank][0], name, LAYERS[target][0]))
            for low, high in FORBIDDEN:
                if path.startswith(low) and name.startswith(high):
                    found.append('%s: must not include "%s"' % (path, name))
            driver = next((d for d in DRIVERS if name.startswith(d)), None)
            own = next((d for d in DRIVERS if path.startswith(d)), None)
            if (driver is not None and own != driver and path not in DOORS and
                    path.startswith("platform/toolkit/")):
                found.append('%s: reaches the driver "%s", which only %s and %s may' %
                             (path, name, driver, " and ".join(DOORS)))
        if (path.startswith("platform/toolkit/") and path != DRIVER_DOOR and
                PLATFORM_NAME.search(text)):
            found.append("%s: asks the platform's name, which only %s may" % (path, DRIVER_DOOR))
    return found


def source_files(root):
    files = {}
    src = os.path.join(root, "src")
    for folder, _, names in os.walk(src):
        for n in names:
            if n.endswith((".h", ".cpp", ".c")):
                path = os.path.join(folder, n)
                with open(path, encoding="utf-8") as f:
                    files[os.path.relpath(path, src)] = f.read()
    # Made by the build from src/app/frame-files.txt.
    files.setdefault("app/FrameFiles.h", "")
    return files


class Layers(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        self.assertEqual(problems(source_files(ROOT)), [])

    def test_every_kind_of_breach_is_caught(self):
        base = {"bmp/BmpReader.h": "", "platform/Surface.h": "", "platform/Form.h": "",
                "platform/toolkit/ClientArea.h": "", "app/Unit1.h": "",
                "platform/toolkit/x/XFrame.h": "", "platform/toolkit/wayland/WaylandTitleBar.h": ""}
        cases = [
            ("bmp/Decode.cpp", '#include "platform/Surface.h"\n', "reaches up"),
            ("platform/Surface.cpp", '#include "platform/Form.h"\n', "reaches up"),
            ("app/Unit1.cpp", '#include "platform/toolkit/ClientArea.h"\n', "must not"),
            ("frames/tool.cpp", '#include "platform/Form.h"\n', "must not"),
            ("platform/Graphics.h", "#include <QImage>\n", "only"),
            ("bmp/Decode.cpp", "#include <xcb/xcb.h>\n", "only"),
            ("platform/Form.cpp", "#include <xdg-shell-client-protocol.h>\n", "only"),
            ("platform/Form.cpp", '#include "Surface.h"\n', "not spelled"),
            ("elsewhere/x.cpp", "", "in no layer"),
            ("platform/toolkit/FormWindow.cpp",
             '#include "platform/toolkit/x/XFrame.h"\n', "only platform/toolkit/x/"),
            ("platform/toolkit/x/XWindowDriver.cpp",
             '#include "platform/toolkit/wayland/WaylandTitleBar.h"\n', "reaches the driver"),
            ("platform/toolkit/wayland/WaylandPresenter.cpp",
             '#include "platform/toolkit/x/XFrame.h"\n', "reaches the driver"),
            ("platform/toolkit/MessageBox.cpp",
             "if (QGuiApplication::platformName() == x)\n", "platform's name"),
            ("platform/toolkit/x/XFrame.cpp", "qGuiApp->platformName ();\n", "platform's name"),
        ]
        for path, text, what in cases:
            with self.subTest(path=path, text=text):
                found = problems(dict(base, **{path: text}))
                self.assertEqual(len(found), 1, found)
                self.assertIn(what, found[0])
        allowed = dict(base, **{"platform/toolkit/FormWindow.cpp":
                                '#include "platform/Form.h"\n#include <QWidget>\n'})
        self.assertIn("reaches up", problems(allowed)[0])
        through_the_seam = problems(dict(base, **{"platform/Form.cpp":
                                                  '#include "platform/toolkit/ClientArea.h"\n'
                                                  '#include <QApplication>\n'}))
        self.assertEqual(len(through_the_seam), 2, through_the_seam)
        self.assertIn("must not", through_the_seam[0])
        self.assertIn("only platform/toolkit/", through_the_seam[1])
        self.assertEqual(problems(dict(base, **{"platform/toolkit/QtWindow.cpp":
                                                '#include "platform/Surface.h"\n'
                                                '#include <QWidget>\n'})), [])
        # A driver reaches its own folder and the toolkit's common part; the
        # door reaches every driver and asks the platform's name.
        drivers = dict(base, **{"platform/toolkit/x/XWindowDriver.cpp":
                                '#include "platform/toolkit/x/XFrame.h"\n'
                                '#include "platform/toolkit/ClientArea.h"\n',
                                DRIVER_DOOR: '#include "platform/toolkit/x/XFrame.h"\n'
                                '#include "platform/toolkit/wayland/WaylandTitleBar.h"\n'
                                "QGuiApplication::platformName();\n"})
        self.assertEqual(problems(drivers), [])


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
