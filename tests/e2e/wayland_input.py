#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's own frame natively on kwin_wayland and mutter driven by a
real pointer and keyboard: each compositor nested in an Xvfb
(tests/support/nested.py), xdotool moving the X server's pointer, the
Xvfb's screenshots showing what the compositor draws, and the client's
own protocol log (WAYLAND_DEBUG) what the program asked of it.

    wayland_input.py VELTRANO FRAMES_DIR REMOTE_CONTROL_SO [unittest arguments]
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from needs import require
from nested import NESTED_TOOLS, Nested, nesting_compositors
from sessions import read
from xdriver import wait_for

require(*NESTED_TOOLS)

VELTRANO, FRAMES = (os.path.abspath(a) for a in sys.argv[1:3])
SHOTS = os.environ.get("E2E_SHOTS", os.path.join(tempfile.gettempdir(), "e2e-shots"))
OUTER = (479, 355)
# The smallest window the frame allows with the default font: the title
# bar's boxes and the menu bar's items whole.
MINIMUM = (152, 75)
# Where the build reads the tiled states (Qt 6.8 on), a transparent band of
# this width to resize by lies around the frame, outside the window's
# geometry; else the band lies inside the visible border.
OUTSIDE = 8 if os.environ.get("VELTRANO_TILED_STATES") == "1" else 0
# A column or row of the window holds more of its pixels than this: the
# pointer a nested compositor draws where it last saw it holds fewer.
FILLED = 40


def grey(colour):
    """Whether `colour` is one of the frame's and the client area's greys,
    from the border's to the menu bar's."""
    return colour[0] == colour[1] == colour[2] and 100 <= colour[0] <= 250


class Input(unittest.TestCase):
    def start(self, kind):
        """The compositor nested, the program shown on it natively with its
        protocol log; the program."""
        self.nested = Nested(kind)
        self.addCleanup(self.nested.close)
        self.kind = kind
        self.log = os.path.join(self.nested.runtime, "protocol.log")
        with open(self.log, "w") as err:
            self.program = subprocess.Popen(
                [VELTRANO], cwd=FRAMES, stdout=subprocess.DEVNULL, stderr=err,
                env=dict(self.nested.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client"))
        self.addCleanup(self.end)
        wait_for(lambda: "set_window_geometry" in read(self.log), 20)
        time.sleep(1.5)
        return self.program

    def end(self):
        if self.program.poll() is None:
            self.program.terminate()
            self.assertEqual(self.program.wait(10), 0)

    def requests(self, name):
        """The arguments of each request `name` of the window's toplevel."""
        return re.findall(r"-> xdg_toplevel[@#]\d+\.%s\(([^)]*)\)" % name, read(self.log))

    def geometry(self):
        """The window's geometry as the program last told it: [x, y, w, h]."""
        found = re.findall(r"xdg_surface[@#]\d+\.set_window_geometry\((\d+), (\d+), (\d+), (\d+)\)",
                           read(self.log))
        return [int(v) for v in found[-1]]

    def shot(self, name):
        """The Xvfb's screen now, the pointer parked outside, saved as
        `name`."""
        self.nested.park()
        time.sleep(0.5)
        return self.nested.display.screenshot(
            os.path.join(SHOTS, "wayland-input-%s-%s.png" % (self.kind, name)))

    def changed(self, shot, before, box):
        """The pixels of `box` (x, y, w, h) that differ between `shot` and
        `before`, more than mutter's dithered background does from one frame
        to the next."""
        x0, y0, w, h = box
        return [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                if sum(abs(a - b) for a, b in zip(shot.at(x, y), before.at(x, y))) > 24]

    def window(self, shot):
        """The program's window on `shot`: (left, top, width, height), from
        the columns and rows its greys fill (border, bars, client area).
        Neither compositor's background is grey: mutter's is blue, kwin's
        black (kwin 6.7 shows a picture of its pointer before any window,
        so no screen from before the program serves to compare)."""
        ox, oy, ow, oh = self.nested.output
        window = {(x, y) for y in range(oy, oy + oh) for x in range(ox, ox + ow)
                  if grey(shot.at(x, y))}
        columns = [x for x in range(ox, ox + ow)
                   if sum((x, y) in window for y in range(oy, oy + oh)) > FILLED]
        rows = [y for y in range(oy, oy + oh)
                if sum((x, y) in window for x in range(ox, ox + ow)) > FILLED]
        self.assertTrue(columns and rows, "the window shows")
        return (columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1)

    def boxes(self, shot, window):
        """The title bar's boxes on `shot`: each box's (first, last) column,
        from the lines drawn darker than the bar right of its middle."""
        left, top, width, _ = window
        dark = sorted({x for y in range(top + 4, top + 24) for x in range(left + width // 2,
                                                                          left + width)
                       if max(shot.at(x, y)) < 140})
        groups = []
        for x in dark:
            if groups and x - groups[-1][1] <= 3:
                groups[-1][1] = x
            else:
                groups.append([x, x])
        # The border down the window's right edge is no box.
        return [g for g in groups if g[1] < left + width - 3]

    def test_window_menu_on_kwin(self):
        """A right-click on the title bar: the compositor's own window menu
        shows where the pointer is (asked for by show_window_menu), and its
        Close, chosen by its key, ends the program with 0."""
        self.start("kwin")
        normal = self.shot("normal")
        left, top, width, _ = self.window(normal)
        at = (left + 100, top + 12)
        self.nested.pointer(["mousemove", *at], ["click", 3])
        asked = wait_for(lambda: self.requests("show_window_menu"), 10)
        self.assertEqual(len(asked), 1, "one window menu asked for")
        # The place in the surface, past the band outside.
        self.assertTrue(asked[0].endswith(", %d, %d" % (100 + OUTSIDE, 12 + OUTSIDE)), asked[0])
        time.sleep(1.0)
        menu = self.nested.display.screenshot(
            os.path.join(SHOTS, "wayland-input-kwin-menu.png"))
        # The menu opens below and right of the pointer, over the title
        # bar, the menu bar and the client area that were one colour each.
        shown = self.changed(menu, normal, (at[0] + 4, at[1] + 4, 150, 70))
        self.assertGreater(len(shown), 150 * 70 // 2, "a menu drawn where the pointer is")
        # The menu takes the keyboard a while after it shows, later still on
        # a loaded machine; a key before that reaches the program, which
        # takes no "c", so it is typed again until the program ends.
        status = None
        for _ in range(5):
            self.nested.display.run("xdotool", "key", "c")
            try:
                status = self.program.wait(3)
                break
            except subprocess.TimeoutExpired:
                pass
        if status is None:  # what the screen showed instead, for whoever reads the failure
            self.nested.display.screenshot(os.path.join(SHOTS, "wayland-input-kwin-not-closed.png"))
        self.assertEqual(status, 0, "ended by the menu's Close")

    def test_resize_from_the_band(self):
        """Dragged by the band at its bottom-right corner (outside the
        visible edge where the build has it there, else on the border), the
        window grows with the pointer, on the screen and in its geometry;
        dragged far past its minimum, it stays at the minimum with its
        bar and boxes whole."""
        for kind in nesting_compositors():
            with self.subTest(kind):
                self.start(kind)
                left, top, width, height = self.window(self.shot("before-resize"))
                self.assertEqual((width, height), OUTER)
                # 2 px inside the band's outer edge.
                corner = (left + width - 1 + OUTSIDE - 2, top + height - 1 + OUTSIDE - 2)
                grow = (120, 80)
                self.nested.drag(corner, (corner[0] + grow[0], corner[1] + grow[1]))
                self.assertTrue(self.requests("resize"), "a resize asked for")
                grown = wait_for(lambda: (lambda g: g[2] > OUTER[0] and g)(self.geometry()), 10)
                self.assertEqual(grown[2:], [OUTER[0] + grow[0], OUTER[1] + grow[1]],
                                 "grown with the pointer")
                self.assertEqual(self.window(self.shot("grown"))[2:], tuple(grown[2:]),
                                 "grown on the screen")
                corner = (corner[0] + grow[0], corner[1] + grow[1])
                self.nested.drag(corner, (left + 10, top + 10))
                smallest = wait_for(lambda: (lambda g: g[2] < OUTER[0] and g)(self.geometry()),
                                    10)
                time.sleep(0.5)
                self.assertEqual(self.geometry()[2:], list(MINIMUM), "held at the minimum")
                shot = self.shot("minimum")
                window = self.window(shot)
                self.assertEqual(window[2:], MINIMUM, "at the minimum on the screen")
                self.assertEqual(len(self.boxes(shot, window)), 3,
                                 "minimise, maximise and close boxes whole")
                self.assertEqual(smallest[:2], [OUTSIDE] * 2)
                self.end()

    def test_maximise_and_the_close_box_in_the_corner(self):
        """The maximise box maximises the window to the whole output, and
        restores it; a double-click on the title bar maximises it again;
        then a click on the output's top-right pixel hits the close box,
        ending the program with 0."""
        for kind in nesting_compositors():
            with self.subTest(kind):
                self.start(kind)
                ox, oy, ow, oh = self.nested.output
                shot = self.shot("before-maximise")
                window = self.window(shot)
                boxes = self.boxes(shot, window)
                self.assertEqual(len(boxes), 3, "minimise, maximise and close boxes")
                box = ((boxes[1][0] + boxes[1][1]) // 2, window[1] + 12)
                self.nested.pointer(["mousemove", *box], ["click", 1])
                wait_for(lambda: self.geometry()[2:] == [ow, oh], 10)
                self.assertEqual(len(self.requests("set_maximized")), 1)
                self.assertEqual(self.window(self.shot("maximised"))[2:], (ow, oh),
                                 "the whole output")
                # The maximise box where the maximised bar has it.
                shot = self.shot("maximised")
                boxes = self.boxes(shot, (ox, oy, ow, oh))
                self.assertEqual(len(boxes), 3, "the boxes maximised")
                self.nested.pointer(["mousemove", (boxes[1][0] + boxes[1][1]) // 2, oy + 10],
                                    ["click", 1])
                wait_for(lambda: self.geometry()[2:] == list(OUTER), 10)
                self.assertEqual(len(self.requests("unset_maximized")), 1, "restored")
                window = self.window(self.shot("restored"))
                self.assertEqual(window[2:], OUTER)
                self.nested.pointer(["mousemove", window[0] + 150, window[1] + 12],
                                    ["click", "--repeat", 2, "--delay", 80, 1])
                wait_for(lambda: self.geometry()[2:] == [ow, oh], 10)
                self.assertEqual(len(self.requests("set_maximized")), 2, "a double-click")
                self.shot("maximised-again")
                self.nested.pointer(["mousemove", ox + ow - 1, oy], ["click", 1])
                self.assertEqual(self.program.wait(10), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
