#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's frame on the Wayland desktops people run: natively on weston
(which draws no frames for Wayland clients), on GNOME's mutter (neither) and
on kwin_wayland (which would draw one of its own); and on a Wayland session
with Xwayland, where the program runs on X unless asked otherwise. A native
window draws its own title bar, and its outer size, that title bar and
border included, is 479 x 355. The client's own protocol log
(WAYLAND_DEBUG) shows where the client area sits in the window and the
window's size; weston's screenshot shows the frame's boxes, kwin its own
idea of the window.

    wayland_frame.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from needs import require
from sessions import GNOME_TOOLS, SESSION_TOOLS, GnomeDisplay, Session, read
from weston import WESTON_TOOLS, Compositor
from xdriver import wait_for

require(*WESTON_TOOLS, *SESSION_TOOLS, *GNOME_TOOLS)

VELTRANO, FRAMES = (os.path.abspath(a) for a in sys.argv[1:3])
SHOTS = os.environ.get("E2E_SHOTS", os.path.join(tempfile.gettempdir(), "e2e-shots"))
OUTER = (479, 355)
WINDOW = (204, 204, 204)
BACKGROUND = (0x10, 0x20, 0x30)  # weston's, as tests/support/weston.py sets it
# Without a frame of its own the client area sits right below the menu bar,
# at (0, 19); a title bar puts it 20 pixels or more lower.
MENU_BAR_ALONE = 19


class NativeFrame(unittest.TestCase):
    def run_native(self, env, runtime):
        """Starts the program natively on Wayland with its protocol log; the
        log once the window is shown with its client area."""
        log = os.path.join(runtime, "protocol-%d.log" % time.monotonic_ns())
        with open(log, "w") as err:
            program = subprocess.Popen([VELTRANO], cwd=FRAMES,
                                       env=dict(env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="1"),
                                       stdout=subprocess.DEVNULL, stderr=err)
        self.addCleanup(self.end, program)
        wait_for(lambda: "wl_subsurface" in read(log) and "set_window_geometry" in read(log), 20)
        time.sleep(1.0)
        return read(log)

    def end(self, program):
        if program.poll() is None:
            program.terminate()
            self.assertEqual(program.wait(10), 0)

    def expect_own_frame(self, log):
        geometry = re.findall(r"xdg_surface@\d+\.set_window_geometry\((\d+), (\d+), (\d+), (\d+)\)",
                              log)
        self.assertTrue(geometry, "the window tells its geometry")
        self.assertEqual(tuple(int(v) for v in geometry[-1]), (0, 0) + OUTER, "outer size")
        place = re.findall(r"wl_subsurface@\d+\.set_position\((-?\d+), (-?\d+)\)", log)
        self.assertTrue(place, "the client area is placed in the window")
        x, y = (int(v) for v in place[-1])
        self.assertGreater(x, 0, "a border left of the client area")
        self.assertGreaterEqual(y - x - MENU_BAR_ALONE, 20, "a title bar above the menu bar")
        # Nothing asks the compositor for a frame of its own on top.
        self.assertNotIn("get_toplevel_decoration", log)

    def test_on_weston(self):
        compositor = Compositor()
        self.addCleanup(compositor.close)
        self.expect_own_frame(self.run_native(compositor.env, compositor.runtime))
        shot = compositor.screenshot(os.path.join(SHOTS, "wayland-frame-weston.png"))
        width, height = 1024, 768
        window = [(x, y) for y in range(0, height, 1) for x in range(width)
                  if shot.at(x, y) != BACKGROUND]
        xs, ys = [p[0] for p in window], [p[1] for p in window]
        left, top = min(xs), min(ys)
        self.assertEqual((max(xs) - left + 1, max(ys) - top + 1), OUTER, "outer size seen")
        # The title bar: the caption at its left, three boxes at its right,
        # each drawn in lines darker than the bar.
        bar = [(x, y) for y in range(top + 4, top + 24) for x in range(left, left + OUTER[0])
               if max(shot.at(x, y)) < 140]
        self.assertTrue(bar, "a caption and boxes on the title bar")
        columns = sorted({x - left for x, _ in bar})
        groups = []
        for c in columns:
            if groups and c - groups[-1][-1] <= 3:
                groups[-1].append(c)
            else:
                groups.append([c])
        boxes = [g for g in groups if g[0] > OUTER[0] - 90]
        self.assertEqual(len(boxes), 3, "minimise, maximise and close boxes: %s" % groups)
        self.assertTrue(any(g[-1] < OUTER[0] // 2 for g in groups), "the caption")

    def test_on_mutter(self):
        session = Session("mutter")
        self.addCleanup(session.close)
        self.expect_own_frame(self.run_native(session.env, session.runtime))

    def test_on_kwin(self):
        session = Session("kwin")
        self.addCleanup(session.close)
        self.expect_own_frame(self.run_native(session.env, session.runtime))
        windows = [w for w in session.kwin_windows() if w[0].strip() == "Veltrano"]
        self.assertTrue(windows, "kwin knows the window")
        _, frame, buffer = windows[-1]
        self.assertEqual(tuple(frame[2:]), OUTER, "kwin's outer size of the window")
        self.assertEqual(frame, buffer, "kwin draws no frame of its own around it")

    def test_wayland_session_with_xwayland_runs_on_x(self):
        """Not asked for a platform, the program takes the session's X server,
        where mutter frames it and puts it at its place."""
        display = GnomeDisplay((1280, 1024))
        self.addCleanup(display.close)
        program = subprocess.Popen([VELTRANO], cwd=FRAMES, env=display.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.end, program)
        wid = display.window("  Veltrano", 20)
        wait_for(lambda: display.frame_extents(wid), 10)
        time.sleep(1.0)
        left, right, top, bottom = display.frame_extents(wid)
        x, y, w, h = display.geometry(wid)
        self.assertGreater(top, 0, "mutter drew a title bar")
        self.assertEqual((x - left, y - top, w + left + right, h + top + bottom),
                         (382, 177) + OUTER)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
