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
idea of the window. The window menu, the minimum size and the window's
states are driven through the preloaded remote control
(tests/support/remote_control.cpp), as a headless compositor has no pointer;
the band to resize by, which needs the compositor's own press, by the
pointer of an X server that weston runs in.

    wayland_frame.py VELTRANO FRAMES_DIR REMOTE_CONTROL_SO [unittest arguments]
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from frames import FRAME_FILES
from needs import require
from sessions import GNOME_TOOLS, SESSION_TOOLS, GnomeDisplay, Session, read
from weston import WESTON_TOOLS, Compositor
from xdriver import X_TOOLS, Display, read_bmp24, wait_for

require(*WESTON_TOOLS, *SESSION_TOOLS, *GNOME_TOOLS, *X_TOOLS)

VELTRANO, FRAMES, REMOTE = (os.path.abspath(a) for a in sys.argv[1:4])
SHOTS = os.environ.get("E2E_SHOTS", os.path.join(tempfile.gettempdir(), "e2e-shots"))
OUTER = (479, 355)
WINDOW = (204, 204, 204)
BACKGROUND = (0x10, 0x20, 0x30)  # weston's, as tests/support/weston.py sets it
# Without a frame of its own the client area sits right below the menu bar,
# at (0, 19); a title bar puts it 20 pixels or more lower.
MENU_BAR_ALONE = 19
# The program's own window menu, where the compositor draws none.
OWN_MENU = ["Свернуть", "Развернуть", "Закрыть"]
# Whether the build reads the tiled states from the toolkit (CMake says).
TILED_STATES = os.environ.get("VELTRANO_TILED_STATES") == "1"
# With them, a transparent band of this width to resize by lies around the
# frame, outside the window's geometry; without, none.
OUTSIDE = 8 if TILED_STATES else 0
# The plain client that says what a compositor tells of toplevels
# (tests/support/wm_capabilities.c), and the capability that lets each item
# of the own menu be.
WM_CAPABILITIES = os.environ.get("WM_CAPABILITIES")
OWN_MENU_NEEDS = ["minimize", "maximize", None]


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

    def run_controlled(self, env, runtime):
        """Starts the program natively with its protocol log and the remote
        control; the program, awaiting commands."""
        self.log = os.path.join(runtime, "protocol-%d.log" % time.monotonic_ns())
        self.commands = os.path.join(runtime, "commands-%d" % time.monotonic_ns())
        self.signals = 0
        with open(self.log, "w") as err:
            program = subprocess.Popen(
                [VELTRANO], cwd=FRAMES, stdout=subprocess.DEVNULL, stderr=err,
                env=dict(env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client",
                         LD_PRELOAD=REMOTE, REMOTE_CONTROL=self.commands,
                         ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") +
                         ":verify_asan_link_order=0"))
        self.addCleanup(self.end, program)
        wait_for(lambda: "ready" in read(self.commands + ".out"), 20)
        wait_for(lambda: "set_window_geometry" in read(self.log), 20)
        self.program = program
        return program

    def remote(self, command):
        """The program's answer to one remote command."""
        with open(self.commands, "w") as f:
            f.write(command + "\n")
        self.signals += 1
        self.program.send_signal(signal.SIGUSR1)
        done = "done %d" % self.signals
        text = wait_for(lambda: done in read(self.commands + ".out") and
                        read(self.commands + ".out"), 10)
        time.sleep(0.3)
        return text.split(done)[0].strip().splitlines()[-1]

    def geometry(self):
        """The window's geometry as the program last told the compositor
        (set_window_geometry): [x, y, w, h] in the surface."""
        found = re.findall(r"xdg_surface[@#]\d+\.set_window_geometry\((\d+), (\d+), (\d+), (\d+)\)",
                           read(self.log))
        return [int(v) for v in found[-1]] if found else None

    def configured(self):
        """The last size the compositor configured the toplevel to."""
        sizes = re.findall(r"xdg_toplevel[@#]\d+\.configure\((\d+), (\d+),", read(self.log))
        return [int(v) for v in sizes[-1]] if sizes else None

    def requests(self, name):
        """The arguments of each request `name` of the window's toplevel
        (logged as xdg_toplevel@id, or #id)."""
        return re.findall(r"-> xdg_toplevel[@#]\d+\.%s\(([^)]*)\)" % name, read(self.log))

    def end(self, program):
        if program.poll() is None:
            program.terminate()
            self.assertEqual(program.wait(10), 0)

    def expect_own_frame(self, log):
        # An object is logged as name@id, and from libwayland 1.22 on as
        # name#id.
        geometry = re.findall(
            r"xdg_surface[@#]\d+\.set_window_geometry\((\d+), (\d+), (\d+), (\d+)\)", log)
        self.assertTrue(geometry, "the window tells its geometry")
        self.assertEqual(tuple(int(v) for v in geometry[-1]), (OUTSIDE, OUTSIDE) + OUTER,
                         "outer size, past the band outside")
        place = re.findall(r"wl_subsurface[@#]\d+\.set_position\((-?\d+), (-?\d+)\)", log)
        self.assertTrue(place, "the client area is placed in the window")
        x, y = (int(v) for v in place[-1])
        self.assertGreater(x, OUTSIDE, "a border left of the client area")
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

    def test_scaled_output_on_weston(self):
        """At an output scale of 2 the window starts (its 479 x 355 fits the
        output's 640 x 480 of logical pixels, though not its size in device
        pixels the output's logical size), and shows in twice as many
        device pixels: the frame drawn by the toolkit at that scale, the
        client area's picture each pixel a block of 2 x 2 of its colour,
        never blurred by the compositor's scaling."""
        compositor = Compositor(scale=2, size=(640, 480))
        self.addCleanup(compositor.close)
        self.run_controlled(compositor.env, compositor.runtime)
        self.assertIn("2", re.findall(r"wl_surface[@#]\d+\.set_buffer_scale\((\d+)\)",
                                      read(self.log)), "the window's buffers at scale 2")
        self.assertEqual(self.geometry(), [OUTSIDE, OUTSIDE, *OUTER], "logical outer size")
        self.remote("item Действия Показать Круг[1]")
        client = self.client()
        shot = compositor.screenshot(os.path.join(SHOTS, "wayland-frame-weston-scale2.png"))
        window = [(x, y) for y in range(compositor.device[1]) for x in range(compositor.device[0])
                  if shot.at(x, y) != BACKGROUND]
        xs, ys = [p[0] for p in window], [p[1] for p in window]
        left, top = min(xs), min(ys)
        self.assertEqual((max(xs) - left + 1, max(ys) - top + 1), (2 * OUTER[0], 2 * OUTER[1]),
                         "outer size in device pixels")
        ox, oy = left + 2 * client[0], top + 2 * client[1]
        frame = read_bmp24(os.path.join(FRAMES, FRAME_FILES[0]))
        for fy, row in enumerate(frame):
            for fx, colour in enumerate(row):
                x, y = ox + 2 * (20 + fx), oy + 2 * (20 + fy)
                block = {shot.at(x + dx, y + dy) for dx in (0, 1) for dy in (0, 1)}
                if block != {colour}:
                    self.fail("picture pixel %d,%d shows as %s, not %s" % (fx, fy, block, colour))

    def test_scale_changed_on_mutter(self):
        """Shown at scale 1 with the client area's own subsurface; the
        monitor's scale made 2 under it: where the toolkit takes the new
        scale (Qt 6.4 keeps the window at 1 until it changes screens), the
        subsurface goes and the toolkit paints the client area at it, as the
        compositor would stretch the subsurface's pixels, blurred."""
        session = Session("mutter", screen=(2560, 2048))
        self.addCleanup(session.close)
        self.run_controlled(session.env, session.runtime)
        subsurface = wait_for(lambda: re.findall(r"-> (wl_subsurface[@#]\d+)\.set_position",
                                                 read(self.log)), 10)[0]
        before = len(read(self.log))
        session.mutter_scale(2)
        wait_for(lambda: re.search(r"wl_output[@#]\d+\.scale\(2\)", read(self.log)[before:]),
                 10)
        # The window's buffers at scale 2, whole (buffer scale) or
        # fractional (a preferred scale of 240/120).
        rescaled = r"set_buffer_scale\(2\)|preferred_scale\(240\)"
        end = time.monotonic() + 5
        while time.monotonic() < end and not re.search(rescaled, read(self.log)[before:]):
            time.sleep(0.1)
        self.assertEqual(self.remote("state"), "state normal", "the program goes on")
        after = read(self.log)[before:]
        self.assertEqual(subsurface + ".destroy()" in after, bool(re.search(rescaled, after)),
                         "the subsurface gone exactly where the window is rescaled")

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
        # kwin draws no frame of its own around it: its buffer is the
        # window's, the band outside and all.
        x, y, w, h = frame
        self.assertEqual(buffer, [x - OUTSIDE, y - OUTSIDE, w + 2 * OUTSIDE, h + 2 * OUTSIDE],
                         "the window's own buffer, framed by nothing else")

    def desktops(self):
        """(name, client environment, runtime folder, whether the
        compositor is known to draw a window menu, the compositor or
        session) of each desktop, started."""
        weston = Compositor()
        self.addCleanup(weston.close)
        yield "weston", weston.env, weston.runtime, False, weston
        for kind in ("mutter", "kwin"):
            session = Session(kind)
            self.addCleanup(session.close)
            yield kind, session.env, session.runtime, True, session

    def told(self, env):
        """What the compositor tells a plain client of toplevels:
        (xdg_wm_base's version, the set of capabilities, None below 5)."""
        said = subprocess.run([WM_CAPABILITIES], env=env, capture_output=True, text=True,
                              timeout=20, check=True).stdout.splitlines()
        version = int(said[0].split()[1])
        return version, (set(said[1].split()[1:]) if version >= 5 else None)

    @staticmethod
    def shells_bound(text):
        """(version, object id) of each xdg_wm_base bound in the log `text`."""
        return [(int(v), i) for v, i in re.findall(
            r'-> wl_registry[@#]\d+\.bind\(\d+, "xdg_wm_base", (\d+), new id [^@#]*[@#](\d+)\)',
            text)]

    def expect_toplevels_unshown(self, text, shell):
        """Every toplevel made on the xdg_wm_base `shell` in the log `text`
        never gets a buffer, and is taken apart before its surface, and all
        of them before the shell."""
        made = re.findall(r"-> xdg_wm_base[@#]%s\.get_xdg_surface\("
                          r"new id xdg_surface[@#](\d+), wl_surface[@#](\d+)\)" % shell, text)
        self.assertEqual(len(made), 1, "one toplevel to ask with")
        for xdg_surface, surface in made:
            role = re.search(r"-> xdg_surface[@#]%s\.get_toplevel\(new id xdg_toplevel[@#](\d+)"
                             % xdg_surface, text)
            self.assertTrue(role, "a toplevel")
            ends = [re.search(r"-> %s[@#]%s\.destroy\(\)" % o, text[role.end():])
                    for o in (("xdg_toplevel", role.group(1)), ("xdg_surface", xdg_surface),
                              ("wl_surface", surface), ("xdg_wm_base", shell))]
            self.assertTrue(all(ends), "all of it destroyed")
            self.assertEqual(sorted(e.start() for e in ends), [e.start() for e in ends],
                             "the role first, the surface next, the shell last")
            life = text[role.end():role.end() + ends[2].start()]
            self.assertNotRegex(life, r"-> wl_surface[@#]%s\.attach\(" % surface, "no buffer")

    def test_window_menu_on_a_right_click_on_the_title_bar(self):
        """The compositor's where it says it draws one, or, where it says
        nothing (xdg_wm_base below 5), where it is known to (asked for where
        the compositor gives the client a seat to name); else the program's
        own, with Minimise and Maximise where the compositor does them, whose
        Close ends the program with 0 as the menu's exit does. The
        compositor is asked at the first window menu, not at the start, and
        once, by a toplevel that never shows."""
        for name, env, runtime, named_menu, desktop in self.desktops():
            with self.subTest(name):
                version, caps = self.told(env)
                self.run_controlled(env, runtime)
                self.assertEqual(len(self.shells_bound(read(self.log))), 1,
                                 "the toolkit's shell alone at the start")
                windows = (lambda: desktop.kwin_windows_of(self.program.pid)) \
                    if name == "kwin" else None
                listed = windows() if windows else None
                if windows:
                    self.assertEqual(listed, ["Veltrano"], "kwin lists the program's window")
                started = len(read(self.log))
                # On the title bar, past the band outside (the menu's place
                # in the surface).
                at = (100 + OUTSIDE, 12 + OUTSIDE)
                self.assertEqual(self.remote("press right %d %d" % at), "ok")
                after = read(self.log)[started:]
                asking = self.shells_bound(after)
                self.assertEqual([v for v, _ in asking], [5] if version >= 5 else [],
                                 "asked at xdg-shell 5 on, at the first window menu")
                for _, shell in asking:
                    self.expect_toplevels_unshown(after, shell)
                if windows:
                    self.assertEqual(windows(), listed, "no other window of the program's")
                draws_menu = "window_menu" in caps if caps is not None else named_menu
                asked = self.requests("show_window_menu")
                if draws_menu:
                    self.assertEqual(len(asked), 1, "the compositor's window menu asked for")
                    self.assertTrue(asked[0].endswith(", %d, %d" % at), asked[0])
                    self.assertEqual(self.remote("popup"), "no popup", "no menu of its own")
                    again = len(read(self.log))
                    self.assertEqual(self.remote("press right %d %d" % at), "ok")
                    self.assertEqual(len(self.requests("show_window_menu")), 2)
                    self.assertEqual(self.shells_bound(read(self.log)[again:]), [],
                                     "asked once in the process")
                    continue
                if caps is not None:
                    self.assertEqual(asked, [], "not asked where the compositor says it has none")
                own = [item for item, need in zip(OWN_MENU, OWN_MENU_NEEDS)
                       if caps is None or need is None or need in caps]
                self.assertEqual(self.remote("popup"), "popup " + "|".join(own))
                if name == "weston":
                    desktop.screenshot(os.path.join(SHOTS, "wayland-frame-weston-own-menu.png"))
                self.assertEqual(self.remote("popup-item Закрыть"), "ok")
                self.assertEqual(self.program.wait(10), 0)

    def test_pointer_in_the_band_outside_resizes(self):
        """weston in a window of an X server, whose pointer xdotool moves: a
        press just outside the visible frame, in the band outside where it
        lies there, asks the compositor for a resize from the edge pressed
        (xdg_toplevel.resize, edges 4 left, 9 top and right); so does one on
        the border; one in the client area does not, nor one outside the
        window where no band lies. The cursor shows the edge first."""
        # Room beside weston's window of 1024 x 768 to put the pointer away
        # from the program's window.
        display = Display(wm=None, screen=(1100, 800))
        self.addCleanup(display.close)
        compositor = Compositor(x_display=display)
        self.addCleanup(compositor.close)
        self.run_controlled(compositor.env, compositor.runtime)
        display.run("xdotool", "mousemove", "1090", "790")
        time.sleep(0.5)
        shot = compositor.screenshot(os.path.join(SHOTS, "wayland-frame-weston-x.png"))
        # The window's columns and rows: those with more of the window than
        # the pointer that weston may still draw where it last saw it.

        def window_at(x, y):
            return shot.at(x, y) != BACKGROUND
        columns = [x for x in range(1024) if sum(window_at(x, y) for y in range(0, 768, 4)) > 60]
        rows = [y for y in range(768) if sum(window_at(x, y) for x in range(0, 1024, 4)) > 60]
        left, right, top = columns[0], columns[-1], rows[0]
        self.assertEqual((right - left + 1, rows[-1] - top + 1), OUTER,
                         "nothing drawn in the band outside")
        band = 4 if OUTSIDE else None
        for at, edges in (((left + 60, top + 150), None),
                          ((left + 1, top + 150), 4),
                          ((left - 4, top + 150), band),
                          ((right + 3, top - 3), 9 if OUTSIDE else None)):
            with self.subTest(at=at):
                before = len(self.requests("resize"))
                display.run("xdotool", "mousemove", str(at[0]), str(at[1]))
                time.sleep(0.3)
                display.run("xdotool", "click", "1")
                if edges is None:
                    time.sleep(0.5)
                    self.assertEqual(self.requests("resize")[before:], [], "no resize")
                    continue
                asked = wait_for(lambda: self.requests("resize")[before:], 10)
                self.assertEqual(len(asked), 1, "one resize")
                self.assertTrue(asked[0].endswith(", %d" % edges), asked[0])

    def test_minimum_size_and_states_as_the_compositor_tells(self):
        """A minimum size asked of the compositor that keeps the title bar
        and the menu bar; maximised, no border (the client area at the
        window's left edge, the close box in its top-right corner);
        fullscreen, neither bar nor border; restored, the border and title
        bar as before."""
        for name, env, runtime, _, _ in self.desktops():
            with self.subTest(name):
                self.run_controlled(env, runtime)
                # The window's minimum holds the band outside; the one asked
                # of the compositor is the geometry's.
                minimum = tuple(int(v) - 2 * OUTSIDE
                                for v in self.remote("minimum").split()[1:])
                self.assertEqual(self.requests("set_min_size")[-1], "%d, %d" % minimum)
                self.assertGreaterEqual(minimum[0], 120, "the boxes and the menu bar's items")
                self.assertGreaterEqual(minimum[1], 60, "the title bar and the menu bar")
                normal = self.client()
                border = normal[0]
                self.assertGreater(border, 0, "a border")
                # Below the border: the title bar (20 pixels or more) and
                # the menu bar.
                below_frame = normal[1] - border
                for command, state, request, top_at_most in (
                        ("maximize", "maximized", "set_maximized", below_frame),
                        ("fullscreen", "fullscreen", "set_fullscreen", below_frame - 20)):
                    self.remote(command)
                    self.assertTrue(self.requests(request), request)
                    wait_for(lambda: self.remote("state") == "state " + state, 10)
                    client = wait_for(lambda: (lambda c: c[0] == 0 and c)(self.client()), 10)
                    self.assertLessEqual(client[1], top_at_most, state)
                    self.assertGreater(client[1], 0, "the menu bar stays")
                    # No band outside: the geometry is the whole surface,
                    # of the size configured.
                    self.assertEqual(wait_for(lambda: (lambda g: g[:2] == [0, 0] and g)(
                        self.geometry()), 10), [0, 0, *self.configured()], state)
                self.remote("normal")
                wait_for(lambda: self.remote("state") == "state normal", 10)
                self.assertEqual(wait_for(lambda: (lambda g: g[:2] == [OUTSIDE] * 2 and g)(
                    self.geometry()), 10)[:2], [OUTSIDE] * 2, "the band outside back")
                # The size is the compositor's to choose (mutter 48 keeps
                # the maximised size, leaving fullscreen entered from it).
                self.assertEqual(wait_for(lambda: (lambda c: c[:2] == normal[:2] and c)(
                    self.client()), 10)[:2], normal[:2], "the frame as before")

    def test_tiled_on_kwin(self):
        """Quick-tiled to the screen's left half (tiled left, top and
        bottom): where the build reads the tiled states (Qt 6.8 on), no
        border along those edges, the client area at the window's left edge
        and right under the title bar's top; else the border as before."""
        session = Session("kwin")
        self.addCleanup(session.close)
        self.run_controlled(session.env, session.runtime)
        normal = self.client()
        border = normal[0]
        session.kwin_script("workspace.slotWindowQuickTileLeft();\n")
        # Tiled, the window is the screen's left half, all its height.
        self.assertEqual(wait_for(lambda: self.requests_tiled_size(), 10), "640, 1024")
        if TILED_STATES:
            expected = [0, normal[1] - border]
        else:
            expected = normal[:2]
        self.assertEqual(wait_for(lambda: (lambda c: c[:2] == expected and c)(self.client()),
                                  10)[:2], expected, "the frame tiled")
        # The band outside only on the edge that is not tiled, the right:
        # the geometry at the surface's left and top, of the tiled size.
        self.assertEqual(self.geometry(), [0, 0, 640, 1024], "the geometry tiled")
        self.assertEqual(self.remote("window"), "window %d 1024" % (640 + OUTSIDE))

    def requests_tiled_size(self):
        """The last size the compositor configured the toplevel to, once it
        is the screen's left half."""
        sizes = re.findall(r"xdg_toplevel[@#]\d+\.configure\((\d+, \d+),", read(self.log))
        return sizes and sizes[-1] == "640, 1024" and sizes[-1]

    def client(self):
        """The client area's place and size in the window's geometry (past
        the band outside): [x, y, w, h]."""
        x, y, w, h = (int(v) for v in self.remote("client").split()[1:])
        at = self.geometry()
        return [x - at[0], y - at[1], w, h]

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
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
