#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The built program on Wayland, in weston headless with the pixman renderer:
what its client area shows, read back through the compositor's screenshots.
A headless compositor has no seat, so the commands come through a preloaded
remote control (tests/support/remote_control.cpp) that triggers the real menu
actions and resizes the window.

    wayland.py VELTRANO FRAMES_DIR REMOTE_CONTROL_SO [Wayland.test_NAME ...]
"""
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import roll_model
from frames import FRAME_FILES
from needs import require
from roll_model import ticks_to_stop
from sessions import read as text_of
from stalled_x import StalledX
from weston import WESTON_TOOLS, Compositor, SCREEN as OUTPUT
from xdriver import Display, read_bmp24

require(*WESTON_TOOLS)

VELTRANO, FRAMES, REMOTE = (os.path.abspath(a) for a in sys.argv[1:4])
SHOTS = os.environ.get("E2E_SHOTS", os.path.join(tempfile.gettempdir(), "e2e-shots"))
WINDOW = (204, 204, 204)
DARK_RED = (153, 0, 0)
GREEN = (0, 170, 0)
SANITIZED = os.environ.get("VELTRANO_SANITIZED", "0").lower() in ("1", "on", "true")
GL_STACK = ("libEGL_mesa", "libLLVM", "_dri.so", "libgallium", "libGLX_mesa")


class Session(unittest.TestCase):
    """The program started in a compositor of its own, with ENV added to its
    environment."""
    ENV = {}

    # Cleanups, not tearDown: they run also when setUp fails half-way, so
    # that no compositor or program outlives its test.
    def setUp(self):
        self.compositor = Compositor()
        self.addCleanup(self.compositor.close)
        self.work = tempfile.mkdtemp(dir=self.compositor.runtime)
        self.commands = os.path.join(self.work, "commands")
        self.stderr = open(os.path.join(self.work, "stderr"), "w+")
        self.addCleanup(self.stderr.close)
        self.addCleanup(self.end_program)
        self.start_program()

    def start_program(self, address_space=None, seconds=10):
        """The program under the remote control, ready within `seconds`;
        `address_space` (bytes) limits it as ulimit -v does."""
        # The remote control is not sanitised, so it may come before the
        # sanitizer's runtime.
        asan = os.environ.get("ASAN_OPTIONS", "")
        env = dict(self.compositor.env, LD_PRELOAD=REMOTE, REMOTE_CONTROL=self.commands,
                   ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0",
                   **self.ENV)
        out = self.commands + ".out"
        if os.path.exists(out):
            os.remove(out)
        self.signals = 0

        def limit():
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        self.program = subprocess.Popen([VELTRANO], cwd=FRAMES, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr, preexec_fn=limit)
        self.wait_for(lambda: "ready" in text_of(out), seconds)
        self.size = self.client_size()

    def end_program(self):
        if self.program.poll() is None:
            self.program.terminate()
            self.program.wait(10)

    @staticmethod
    def wait_for(condition, seconds):
        return Display.wait_for(condition, seconds)

    def remote(self, *commands, seconds=5):
        """Runs the commands in the program; their answers, awaited for
        `seconds`."""
        with open(self.commands, "w") as f:
            f.write("\n".join(commands) + "\n")
        self.signals += 1
        self.program.send_signal(signal.SIGUSR1)
        done = "done %d" % self.signals
        out = self.commands + ".out"
        text = self.wait_for(lambda: done in text_of(out) and text_of(out), seconds)
        answers = text.split(done)[0].strip().splitlines()
        time.sleep(0.3)  # presented, and the compositor has repainted
        return answers[-len(commands):]

    def client_size(self):
        answer = self.remote("client")[0].split()
        return (int(answer[3]), int(answer[4])) if answer[0] == "client" else None

    def shot(self, name):
        return self.compositor.screenshot(os.path.join(SHOTS, "wayland-" + name + ".png"))

    def client_origin(self, shot):
        """The client area's top-left on the output: the first corner of a
        block in the window colour, which nothing else on the output has (the
        corner stays undrawn by every command)."""
        width, height = OUTPUT
        for y in range(1, height - 15):
            for x in range(1, width - 15):
                if (shot.at(x, y) == WINDOW and shot.at(x - 1, y) != WINDOW and
                        shot.at(x, y - 1) != WINDOW and
                        all(shot.at(x + d, y + e) == WINDOW for d in range(15) for e in range(15))):
                    return x, y
        self.fail("no client area on the output")

    def expect_shows_only_the_window_colour(self, shot, origin, size, where):
        ox, oy = origin
        for y in range(0, size[1], 3):
            for x in range(0, size[0], 3):
                if shot.at(ox + x, oy + y) != WINDOW:
                    self.fail("%s: %d,%d shows %s" % (where, x, y, shot.at(ox + x, oy + y)))


class Wayland(Session):
    def test_shows_its_client_area_without_a_gl_stack(self):
        shot = self.shot("start")
        origin = self.client_origin(shot)
        w, h = self.size
        self.expect_shows_only_the_window_colour(shot, origin, self.size, "at start")
        self.assertNotEqual(shot.at(origin[0] + w, origin[1] + h // 2), WINDOW, "right of it")
        self.assertNotEqual(shot.at(origin[0] + w // 2, origin[1] + h), WINDOW, "below it")
        with open("/proc/%d/maps" % self.program.pid) as f:
            maps = f.read()
        for library in GL_STACK:
            self.assertNotIn(library, maps)
        self.stderr.seek(0)
        self.assertEqual(self.stderr.read(), "", "nothing said about buffer integrations")

    def test_draws_figures_and_the_picture(self):
        self.remote("item Действия Круг")
        shot = self.shot("circle")
        ox, oy = self.client_origin(shot)
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 50, oy + 70), DARK_RED)
        self.remote("item Действия Показать Круг[1]")
        shot = self.shot("picture")
        frame = read_bmp24(os.path.join(FRAMES, FRAME_FILES[0]))
        for fy, row in enumerate(frame):
            for fx, colour in enumerate(row):
                if shot.at(ox + 20 + fx, oy + 20 + fy) != colour:
                    self.fail("frame pixel %d,%d differs" % (fx, fy))

    def test_rolls_the_wheel(self):
        width, _ = self.size
        origin = self.client_origin(self.shot("before-roll"))
        ox, oy = origin
        self.remote("item Действия Крутить круг")
        started = time.monotonic()
        ticks = ticks_to_stop(width)
        time.sleep(max(0.0, ticks * 0.1 + 1.0 - (time.monotonic() - started)))
        shot = self.shot("rolled")
        index, (left, top) = roll_model.after(ticks)
        frame = read_bmp24(os.path.join(FRAMES, FRAME_FILES[index]))
        for fy in range(0, 80):  # above where the ramp crosses the frame
            for fx in range(0, min(100, width - left)):
                if shot.at(ox + left + fx, oy + top + fy) != frame[fy][fx]:
                    self.fail("last frame pixel %d,%d differs" % (fx, fy))
        self.assertEqual(shot.at(ox + left - 1, oy + top + 40), WINDOW)
        ramp_x = 300
        ramp_y = 320 - (ramp_x - 20) // 4
        near = shot.where(GREEN, (ox + ramp_x - 2, oy + ramp_y - 2,
                                  ox + ramp_x + 3, oy + ramp_y + 3))
        self.assertTrue(near, "the ramp is green")
        time.sleep(0.5)
        self.assertEqual(self.shot("stopped").raw, shot.raw, "the run has stopped")

    def test_growing_keeps_the_drawing_and_shows_the_new_part_empty(self):
        self.remote("item Действия Круг")
        window = self.remote("window")[0].split()
        self.remote("resize %d %d" % (int(window[1]) + 120, int(window[2]) + 90))
        grown = self.wait_for(lambda: self.client_size() != self.size and self.client_size(), 5)
        self.assertEqual(grown, (self.size[0] + 120, self.size[1] + 90))
        shot = self.shot("grown")
        ox, oy = self.client_origin(shot)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED, "the drawing stays")
        w, h = self.size
        # weston places the window where it likes, and a window grown from
        # there may pass the output's edge: the part on the output is looked at.
        right = min(120, OUTPUT[0] - (ox + w))
        bottom = min(90, OUTPUT[1] - (oy + h))
        self.assertGreaterEqual(min(right, bottom), 16, "room on the output to see it grow")
        seen = (min(grown[0], OUTPUT[0] - ox), min(grown[1], OUTPUT[1] - oy))
        self.expect_shows_only_the_window_colour(shot, (ox + w, oy), (right, seen[1]),
                                                 "new right part")
        self.expect_shows_only_the_window_colour(shot, (ox, oy + h), (seen[0], bottom),
                                                 "new bottom part")
        if ox + grown[0] < OUTPUT[0]:
            self.assertNotEqual(shot.at(ox + grown[0], oy + 10), WINDOW,
                                "right of the grown area")
        self.remote("resize %d %d" % (int(window[1]) - 100, int(window[2]) - 100))
        shrunk = self.wait_for(lambda: self.client_size() != grown and self.client_size(), 5)
        shot = self.shot("shrunk")
        ox, oy = self.client_origin(shot)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED, "the drawing stays")
        self.assertNotEqual(shot.at(ox + shrunk[0] + 2, oy + 10), WINDOW, "the old size is gone")
        self.assertNotEqual(shot.at(ox + 10, oy + shrunk[1] + 2), WINDOW, "the old size is gone")

    def test_menu_bar_comes_back_after_a_size_past_memory(self):
        """Grown to a size the toolkit cannot make the window's picture for
        (one past the compositor's shared-memory pool, or one past an
        address-space limit) and back: the menu bar shows again, pixel for
        pixel as before, and the client area draws."""
        cases = {"32767 x 32767": (32767, None)}
        if not SANITIZED:  # the sanitizer's shadow memory needs terabytes of address space
            cases["20000 x 20000 under ulimit -v 3000000"] = (20000, 3000000 * 1024)
        for case, (size, address_space) in cases.items():
            with self.subTest(case):
                self.end_program()
                self.start_program(address_space)
                bar_height = int(self.remote("client")[0].split()[2])
                self.assertGreater(bar_height, 10, "a menu bar above the client area")

                def bar(shot):
                    ox, oy = self.client_origin(shot)
                    return [shot.at(ox + x, oy - bar_height + y)
                            for y in range(bar_height) for x in range(self.size[0])]
                before = bar(self.shot("menu-bar-before"))
                window = self.remote("window")[0].split()
                # Under the sanitizer, failing to back so large a window
                # takes its allocator several seconds, and on a loaded
                # machine (two suites side by side) over 30.
                self.remote("resize %d %d" % (size, size), seconds=60)
                time.sleep(1.0)
                self.assertIsNone(self.program.poll(), "ended at %d x %d" % (size, size))
                self.remote("resize %s %s" % (window[1], window[2]), seconds=60)
                self.wait_for(lambda: self.client_size() == self.size, 5)
                time.sleep(0.5)
                self.remote("item Действия Круг")
                shot = self.shot("menu-bar-after")
                self.assertEqual(bar(shot), before, "the menu bar as it was")
                ox, oy = self.client_origin(shot)
                self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED, "the client area draws")


class AppId(Session):
    # The client's side of the protocol, logged on its standard error.
    ENV = {"WAYLAND_DEBUG": "client"}

    def test_is_the_desktop_entrys_name(self):
        self.stderr.seek(0)
        # name@id, or name#id from libwayland 1.22 on.
        requests = re.findall(r"-> xdg_toplevel[@#]\d+\.set_app_id\((.*)\)", self.stderr.read())
        self.assertEqual(requests, ['"org.veltrano.Veltrano"'])


class SilentX(Session):
    """A Wayland session whose X display takes the connection and never
    answers (its Xwayland stopped or hung)."""

    def setUp(self):
        self.silent = StalledX()
        self.addCleanup(self.silent.close)
        # No platform asked for: the session's X is tried first.
        self.ENV = {"DISPLAY": self.silent.display, "XDG_SESSION_TYPE": "wayland",
                    "QT_QPA_PLATFORM": ""}
        super().setUp()

    def start_program(self, address_space=None, seconds=10):
        super().start_program(address_space, seconds + 5)  # the X server's 5 s

    def test_the_compositor_is_used_saying_why(self):
        self.assertIsNotNone(self.size)
        self.remote("item Действия Круг")
        shot = self.shot("silent-x")
        ox, oy = self.client_origin(shot)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.stderr.seek(0)
        said = [t for t in self.stderr.read().splitlines() if not t.startswith("QStandardPaths:")]
        self.assertEqual(said, ['veltrano: the X display "%s" did not answer in 5 s; using the '
                                'Wayland display "wayland-test"' % self.silent.display])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
