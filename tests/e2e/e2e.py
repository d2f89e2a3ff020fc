# SPDX-License-Identifier: MIT
"""The real program in a real X server with a window manager, driven with
the mouse and keyboard as a user would.

    e2e.py VELTRANO FRAMES_DIR [unittest arguments]

Each test starts its own Xvfb and openbox. Screenshots go to $E2E_SHOTS
(default: ./e2e-shots).
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import roll_model
from frames import FRAME_FILES
from needs import CONVERT, require
from roll_model import ticks_to_stop
from stalled_x import StalledX
from xdriver import SCREEN, X_TOOLS, Display, choose, menu_bar_items, read_bmp24

require(*X_TOOLS, "wmctrl", "xmessage", "xev", "twm", CONVERT, "xauth")

EXE = os.path.abspath(sys.argv[1])
FRAMES = os.path.abspath(sys.argv[2])
del sys.argv[1:3]
SHOTS = os.path.abspath(os.environ.get("E2E_SHOTS", "e2e-shots"))
ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "app",
                    "MAINICON.bmp")
CAPTION = "  Veltrano"
DESKTOP_ID = "org.veltrano.Veltrano"
WINDOW = (204, 204, 204)
DARK_RED = (153, 0, 0)
GREEN = (0, 170, 0)
END_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def shown_window(display, program, said, seconds=30):
    """The program's main window, once shown; a failure says whether the
    program still runs and what it wrote to `said` (a file, or None)."""
    try:
        return display.window(CAPTION, seconds)
    except AssertionError as e:
        text = ""
        if said and not said.closed:
            said.seek(0)
            text = said.read()
        code = program.poll()
        raise AssertionError("%s; the program %s; it said: %r" % (
            e, "runs" if code is None else "ended with %d" % code, text)) from None


class E2E(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.program = None
        self.said = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.display.close()

    def start(self, cwd=FRAMES, env=None, args=(), ignored=(), stderr=None):
        """The program, with the end signals at their default action but
        those `ignored`, whatever this test was started with. What it says
        goes to `stderr`, or to a file that a failure to show the window
        quotes (main_window)."""
        def dispositions():
            for sig in END_SIGNALS:
                signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)
        if self.program and self.program.poll() is None:  # a subtest's, which failed
            self.program.kill()
            self.program.wait()
        self.program = subprocess.Popen([EXE, *args], cwd=cwd,
                                        env=dict(self.display.env, **(env or {})),
                                        stdout=subprocess.DEVNULL,
                                        stderr=self.capture() if stderr is None else stderr,
                                        preexec_fn=dispositions)

    def capture(self):
        """A file for what the program says, which main_window quotes."""
        self.said = tempfile.TemporaryFile("w+")
        self.addCleanup(self.said.close)
        return self.said

    def program_said(self):
        """What the program has said on its standard error so far, to quote
        in a failure."""
        if self.said is None or self.said.closed:
            return "(not kept)"
        self.said.flush()
        self.said.seek(0)
        return "the program said: %r" % self.said.read()

    def main_window(self, seconds=30):
        """The program's main window, once shown; a failure says how the
        program stands."""
        return shown_window(self.display, self.program, self.said, seconds)

    def start_main_window(self, cwd=FRAMES, env=None, args=(), ignored=()):
        self.start(cwd, env, args, ignored)
        return self.framed(self.main_window())

    def framed(self, wid):
        """`wid` as the main window, once its manager has framed it; its
        geometry in self.geo."""
        self.wid = wid
        self.display.wait_for(lambda: self.display.frame_extents(wid), 30)
        time.sleep(0.5)  # the outer size follows the frame once the manager tells it
        self.geo = self.display.geometry(wid)
        return wid

    def menu_bar_items(self):
        return menu_bar_items(self.display, self.geo)

    def choose(self, top, item=None):
        choose(self.display, self.geo, top, item)

    def wait_exit(self, seconds=10):
        return self.program.wait(seconds)

    def client_origin(self):
        """Where client (0, 0) is on the screen, from the rings' top-left at
        (20, 20); a failure says whether the program drew them at all."""
        x, y, w, h = self.geo
        box = (x, y, x + w, y + h)
        shot = self.display.settled_screenshot(lambda shot: shot.where(DARK_RED, box), self.geo)
        ring = shot.where(DARK_RED, box)
        if not ring:
            self.display.save_screenshot(SHOTS + "/no-rings-%d.png" % self.wid)
            drawn = self.display.screenshot(window=self.wid).where(DARK_RED, (0, 0, w, h))
            self.fail("no rings on the screen in %s; %s in the window itself, now at %s" % (
                self.geo, "%d ring pixels" % len(drawn) if drawn else "none either",
                self.display.geometry(self.wid)))
        return min(p[0] for p in ring) - 20, min(p[1] for p in ring) - 20

    def window_icon(self, wid):
        """The window's _NET_WM_ICON: (width, height, ARGB words) of each size it has."""
        out = self.display.out("xprop", "-id", str(wid), "-notype", "-f", "_NET_WM_ICON", "32c",
                               "_NET_WM_ICON")
        self.assertIn("=", out, "no window icon")
        words, icons = [int(v) for v in out.split("=", 1)[1].split(",")], []
        while len(words) >= 2:
            w, h = words[:2]
            icons.append((w, h, words[2:2 + w * h]))
            words = words[2 + w * h:]
        return icons

    def main_icon(self):
        """The program's icon bitmap as _NET_WM_ICON holds it, decoded by ImageMagick."""
        raw = subprocess.run([CONVERT, ICON, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        pixels = [0xFF000000 | raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2]
                  for i in range(0, len(raw), 3)]
        return [(32, 32, pixels)]

    def test_starts_with_layout_and_quits(self):
        wid = self.start_main_window()
        left, right, top, bottom = self.display.frame_extents(wid)
        x, y, w, h = self.geo
        self.assertEqual((x - left, y - top, w + left + right, h + top + bottom),
                         (382, 177, 479, 355))
        self.assertEqual(self.window_icon(wid), self.main_icon())
        shot = self.display.screenshot(SHOTS + "/started.png")
        for px, py in [(x + 10, y + h - 10), (x + w // 2, y + h // 2), (x + w - 5, y + 40)]:
            self.assertEqual(shot.at(px, py), WINDOW)
        self.assertEqual(len(self.menu_bar_items()), 2)
        # A raster window: no OpenGL vendor library, Mesa or LLVM loaded.
        with open("/proc/%d/maps" % self.program.pid) as f:
            maps = f.read()
        for library in ("libEGL_mesa", "libGLX_mesa", "libLLVM", "_dri.so", "libgallium"):
            self.assertNotIn(library, maps)
        self.choose(1)  # "Выход"
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.display.windows(CAPTION), [])

    def test_names_its_desktop_entry(self):
        # The class is the desktop entry's name, as GNOME's _GTK_APPLICATION_ID
        # is; the instance is the toolkit's, which -name sets.
        for args, instance in [((), "veltrano"), (("-name", "wheel"), "wheel"),
                               (("--name", "wheel"), "wheel")]:
            with self.subTest(args=args):
                wid = self.start_main_window(args=args)
                self.assertEqual(
                    self.display.out("xprop", "-id", str(wid), "WM_CLASS", "_GTK_APPLICATION_ID"),
                    'WM_CLASS(STRING) = "%s", "%s"\n_GTK_APPLICATION_ID(UTF8_STRING) = "%s"\n'
                    % (instance, DESKTOP_ID, DESKTOP_ID))
                self.choose(1)  # "Выход"
                self.assertEqual(self.wait_exit(), 0)

    def test_announces_its_start(self):
        # A launcher's startup notification (the desktop entry's
        # StartupNotify, DESKTOP_STARTUP_ID) ends when the window is shown:
        # "remove: ID=..." goes to the root window, 20 bytes a message, the
        # first of type _NET_STARTUP_INFO_BEGIN. Without an ID, nothing.
        startup_id = "veltrano-e2e-announces-its-start"
        length = len("remove: ID=" + startup_id) + 1  # with its final NUL
        for given, expected in [(startup_id, (1, (length + 19) // 20 - 1)), (None, (0, 0))]:
            with self.subTest(startup_id=given):
                watch = subprocess.Popen(["xev", "-root", "-event", "property"],
                                         env=self.display.env, stdout=subprocess.PIPE, text=True)
                time.sleep(0.5)  # xev has selected the root's events
                self.start_main_window(env={"DESKTOP_STARTUP_ID": given} if given else None)
                time.sleep(0.5)
                self.choose(1)
                self.assertEqual(self.wait_exit(), 0)
                watch.terminate()
                seen = watch.communicate(timeout=10)[0]
                self.assertEqual((seen.count("(_NET_STARTUP_INFO_BEGIN)"),
                                  seen.count("(_NET_STARTUP_INFO)")), expected, seen)

    def test_draws_figures(self):
        self.start_main_window()
        self.choose(0, 0)  # "Круг"
        ox, oy = self.client_origin()
        x, y, w, h = self.geo
        self.assertEqual(ox, x)
        self.assertTrue(10 < oy - y < 40, "the client area begins below the menu bar")
        shot = self.display.screenshot(SHOTS + "/circle.png")
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 50, oy + 70), DARK_RED)
        self.choose(0, 1)  # "Показать Круг[1]"
        shot = self.display.screenshot(SHOTS + "/picture.png")
        frame = read_bmp24(os.path.join(FRAMES, "K0.bmp"))
        for fy, row in enumerate(frame):
            for fx, colour in enumerate(row):
                if shot.at(ox + 20 + fx, oy + 20 + fy) != colour:
                    self.fail("frame pixel %d,%d differs" % (fx, fy))
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_rolls_the_wheel(self):
        self.start_main_window()
        self.choose(0, 0)
        ox, oy = self.client_origin()
        _, _, width, height = self.geo
        self.choose(0, 2)  # "Крутить круг"
        started = time.monotonic()
        tyre = (38, 38, 42)
        lefts = []
        for i in range(3):
            time.sleep(1.0)
            shot = self.display.screenshot(SHOTS + "/rolling-%d.png" % i)
            wheel = shot.where(tyre, (ox, oy, ox + width, oy + height))
            self.assertTrue(wheel)
            lefts.append(min(p[0] for p in wheel))
        self.assertTrue(lefts[0] < lefts[1] < lefts[2], "the wheel moves right: %s" % lefts)
        ticks = ticks_to_stop(width)
        time.sleep(max(0.0, ticks * 0.1 + 1.0 - (time.monotonic() - started)))
        shot = self.display.screenshot(SHOTS + "/rolled.png")
        index, (left, top) = roll_model.after(ticks)
        frame = read_bmp24(os.path.join(FRAMES, FRAME_FILES[index]))
        for fy in range(0, 80):  # above where the ramp crosses the frame
            for fx in range(0, min(100, width - left)):
                if shot.at(ox + left + fx, oy + top + fy) != frame[fy][fx]:
                    self.fail("last frame pixel %d,%d differs" % (fx, fy))
        self.assertEqual(shot.at(ox + left - 1, oy + top + 40), WINDOW)
        ramp_x = 300
        ramp_y = 320 - (ramp_x - 20) // 4
        near = shot.where(GREEN,
                          (ox + ramp_x - 2, oy + ramp_y - 2, ox + ramp_x + 3, oy + ramp_y + 3))
        self.assertTrue(near, "the ramp is green")
        time.sleep(0.5)
        self.assertEqual(self.display.screenshot().raw, shot.raw, "the run has stopped")
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_closes_by_close_box_and_alt_f4(self):
        ways = {
            "close box": lambda: self.display.click(self.geo[0] + self.geo[2] - 11,
                                                    self.geo[1] - self.display.frame_extents(
                                                        self.wid)[2] // 2),
            "Alt+F4": lambda: self.display.key("alt+F4"),
            "task bar close": lambda: self.display.run("wmctrl", "-c", CAPTION),
        }
        for way, close in ways.items():
            with self.subTest(way):
                self.start_main_window()
                started = time.monotonic()
                close()
                self.assertEqual(self.wait_exit(), 0)
                self.assertLess(time.monotonic() - started, 5)
        # Where no window manager takes Alt+F4, the program sees it and closes
        # the window itself.
        for wm in (None, "twm"):
            with self.subTest("Alt+F4 under %s" % (wm or "no window manager")):
                self.display.close()
                self.display = Display(wm)
                self.start()
                self.main_window()
                time.sleep(0.5)
                self.display.key("alt+F4")
                self.assertEqual(self.wait_exit(), 0)

    def test_ends_on_signals_as_by_its_quit_command(self):
        """SIGTERM (the session ends) and SIGHUP (its terminal closed) end the
        program with status 0, its window gone, while the wheel rolls and
        while the start-up box is open; SIGINT (Ctrl+C) ends it by SIGINT."""
        empty = tempfile.mkdtemp()
        cases = {
            "SIGTERM while rolling": (signal.SIGTERM, FRAMES, 0),
            "SIGHUP while rolling": (signal.SIGHUP, FRAMES, 0),
            "SIGINT while rolling": (signal.SIGINT, FRAMES, -signal.SIGINT),
            "SIGTERM with a box open": (signal.SIGTERM, empty, 0),
        }
        try:
            for case, (sig, cwd, status) in cases.items():
                with self.subTest(case):
                    if cwd == FRAMES:
                        self.start_main_window()
                        self.choose(0, 2)  # "Крутить круг"
                        time.sleep(0.5)
                    else:
                        self.start(cwd=cwd)
                        self.display.window("veltrano")  # the box about K0.bmp
                    self.program.send_signal(sig)
                    self.assertEqual(self.wait_exit(), status)
                    self.assertEqual(self.display.windows(CAPTION), [])
                    self.assertEqual(self.display.windows("veltrano"), [])
        finally:
            shutil.rmtree(empty)

    def test_reports_missing_frames_first(self):
        empty = tempfile.mkdtemp()
        try:
            self.start(cwd=empty)
            box = self.display.window("veltrano")
            self.assertEqual(self.display.windows(CAPTION), [], "no main window before OK")
            time.sleep(0.3)
            self.display.screenshot(SHOTS + "/missing-frames.png")
            self.display.run("xdotool", "windowactivate", "--sync", str(box))
            self.display.key("Return")
            self.wid = self.main_window()
            time.sleep(0.5)
            self.geo = self.display.geometry(self.wid)
            self.assertEqual(len(self.menu_bar_items()), 2)
            self.choose(0, 1)  # the empty frame draws nothing, reports nothing
            self.assertEqual(self.display.windows("veltrano"), [])
            self.choose(1)
            self.assertEqual(self.wait_exit(), 0)
        finally:
            shutil.rmtree(empty)

    def test_survives_hostile_frames(self):
        """Whatever K0.bmp is, the program starts at once, with at most the one
        message, and its window then works."""
        def truncated(path):
            with open(os.path.join(FRAMES, "K0.bmp"), "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) // 2])

        def sparse(path):
            shutil.copy(os.path.join(FRAMES, "K0.bmp"), path)
            os.truncate(path, 2 << 30)

        kinds = {
            "directory": (os.mkdir, True),
            "FIFO": (os.mkfifo, True),
            "link to a device": (lambda p: os.symlink("/dev/zero", p), True),
            "empty file": (lambda p: open(p, "wb").close(), False),
            "truncated file": (truncated, False),
            "2 GiB sparse file": (sparse, False),
        }
        for kind, (make, boxed) in kinds.items():
            with self.subTest(kind):
                work = tempfile.mkdtemp()
                try:
                    for name in os.listdir(FRAMES):
                        if name != "K0.bmp":
                            shutil.copy(os.path.join(FRAMES, name), work)
                    make(os.path.join(work, "K0.bmp"))
                    self.start(cwd=work)
                    if boxed:
                        box = self.display.window("veltrano")
                        self.assertEqual(self.display.windows(CAPTION), [])
                        self.display.run("xdotool", "windowactivate", "--sync", str(box))
                        self.display.key("Return")
                    self.wid = self.main_window()
                    time.sleep(0.5)
                    self.assertEqual(self.display.windows("veltrano"), [], "one message at most")
                    self.geo = self.display.geometry(self.wid)
                    self.choose(0, 0)
                    self.client_origin()  # the rings are there
                    self.choose(1)
                    self.assertEqual(self.wait_exit(), 0)
                finally:
                    shutil.rmtree(work)

    def test_no_display_is_a_message(self):
        """No display to be had, or none the toolkit could use: one line on
        standard error, exit status 1, no abort and so no core file. Among
        them a display whose server lacks the screen named, one that takes
        the connection and never answers (given up after 5 s), a platform
        no plugin has, and scale factors that cannot work or at which the
        window would not fit its screen or be usable."""
        free = next(n for n in range(4000, 5000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        silent = StalledX()
        # The display's session (its cookie lets the program reach our server).
        bare = {k: v for k, v in self.display.env.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "QT_SCALE_FACTOR")}
        ours = self.display.env["DISPLAY"]  # one screen, 1024 x 768
        work = tempfile.mkdtemp()
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        no_display = "veltrano: cannot open the display %s\n"
        no_platform = 'veltrano: there is no platform "garbage" (the toolkit has '
        bad_scale = ("veltrano: the scale factor QT_SCALE_FACTOR=%s cannot work "
                     "(it must be a number above 0)\n")
        cases = {
            "none named": ([], {}, no_display % "(neither DISPLAY nor WAYLAND_DISPLAY is set)"),
            "X display not there": ([], {"DISPLAY": ":%d" % free}, no_display % '":%d"' % free),
            "X display that never answers": (
                [], {"DISPLAY": silent.display},
                no_display % '"%s" (no answer in 5 s)' % silent.display),
            "Wayland display not there": ([], {"WAYLAND_DISPLAY": "none-here",
                                               "XDG_RUNTIME_DIR": work},
                                          no_display % '"none-here"'),
            "DISPLAY with no such screen": (
                [], {"DISPLAY": ours + ".7"},
                no_display % '"%s.7" (its server has no screen 7)' % ours),
            "-display with no such screen": (
                ["-display", ours + ".3"], {"DISPLAY": ours},
                no_display % '"%s.3" (its server has no screen 3)' % ours),
            "QT_QPA_PLATFORM no plugin has": ([], {"DISPLAY": ours, "QT_QPA_PLATFORM": "garbage"},
                                              no_platform),
            "-platform no plugin has": (["-platform", "garbage"], {"DISPLAY": ours}, no_platform),
            "scale factor 0": ([], {"DISPLAY": ours, "QT_SCALE_FACTOR": "0"}, bad_scale % "0"),
            "scale factor nan": ([], {"DISPLAY": ours, "QT_SCALE_FACTOR": "nan"},
                                 bad_scale % "nan"),
            "scale factor -2": ([], {"DISPLAY": ours, "QT_SCALE_FACTOR": "-2"}, bad_scale % "-2"),
            "scale factor 1000": ([], {"DISPLAY": ours, "QT_SCALE_FACTOR": "1000"},
                                  "veltrano: at the scale factor 1000 the window (479000 x 355000)"
                                  " does not fit the screen (1024 x 768)\n"),
        }
        # Factors far past the screen or below the smallest usable one (0.75),
        # the window's size as computed (479 x 355 unscaled), never wrapped.
        large = ("veltrano: at the scale factor %g the window (%g x %g) does not fit the "
                 "screen (1024 x 768)\n")
        small = ("veltrano: at the scale factor %g the window (%g x %g) is too small to use "
                 "(the factor must be at least 0.75)\n")
        for factor in ("1e20", "1e308", "1e10", "1e-20", "1e-300", "1e-5", "0.001", "0.7"):
            f = float(factor)
            line = (large if f > 1 else small) % (f, 479 * f, 355 * f)
            cases["scale factor " + factor] = ([], {"DISPLAY": ours, "QT_SCALE_FACTOR": factor},
                                               line)
        try:
            for case, (args, env, line) in cases.items():
                with self.subTest(case):
                    started = time.monotonic()
                    run = subprocess.run(
                        [EXE, *args], cwd=work, env=dict(bare, **env), capture_output=True,
                        text=True, timeout=30,
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (hard, hard)))
                    self.assertEqual(run.returncode, 1)
                    said = [t for t in run.stderr.splitlines(True)
                            if not t.startswith("QStandardPaths:")]  # the toolkit's, when it ran
                    if line == no_platform:
                        self.assertEqual(len(said), 1, run.stderr)
                        self.assertTrue(said[0].startswith(line), said[0])
                        self.assertTrue(said[0].endswith(")\n"))
                        for plugin in ("offscreen", "wayland", "xcb"):
                            self.assertIn(plugin, said[0][len(line):].rstrip(")\n").split(", "))
                    else:
                        self.assertEqual("".join(said), line)
                    self.assertEqual(run.stdout, "")
                    self.assertEqual([f for f in os.listdir(work) if f.startswith("core")], [])
                    self.assertLess(time.monotonic() - started, 20)
        finally:
            shutil.rmtree(work)
            silent.close()

    def test_a_display_that_answers_late_is_waited_for(self):
        """An X server that answers every connection 2 s late (an Xwayland
        started on demand, slow): well within the wait, the window comes
        on it, with nothing said."""
        with StalledX(self.display, 2.0) as late:
            started = time.monotonic()
            self.start(env={"DISPLAY": late.display})
            self.framed(self.main_window())
            self.assertGreater(time.monotonic() - started, 2.0)
            self.choose(1)  # "Выход"
            self.assertEqual(self.wait_exit(), 0)
        self.said.seek(0)
        self.assertEqual([t for t in self.said.read().splitlines()
                          if not t.startswith("QStandardPaths:")], [])

    def test_menu_bar_follows_light_and_dark_themes(self):
        """The menu bar is drawn in the desktop theme's colours, its text
        legible (WCAG contrast 4.5:1 or more); the client area keeps the
        window colour."""
        themes = {"light": ("Adwaita", True), "dark": ("Adwaita:dark", False)}
        for theme, (gtk_theme, light) in themes.items():
            with self.subTest(theme):
                self.start_main_window(env={"XDG_CURRENT_DESKTOP": "GNOME", "GTK_THEME": gtk_theme,
                                            "QT_QPA_PLATFORMTHEME": "gtk3"})
                x, y, w, h = self.geo

                def bar_bottom(shot):
                    """The first whole row of the window colour below the bar;
                    None while the window is not painted yet (a loaded
                    machine, a compositing manager)."""
                    return next((py for py in range(y, y + 60)
                                 if all(shot.at(px, py) == WINDOW for px in range(x, x + w))),
                                None)
                shot = self.display.settled_screenshot(
                    lambda shot: (bar_bottom(shot) or y) - y > 14, self.geo,
                    save_as=SHOTS + "/theme-%s.png" % theme)
                bottom = bar_bottom(shot)
                self.assertIsNotNone(bottom, "the window painted below its menu bar")
                self.assertGreater(bottom - y, 14, "a menu bar in the theme's colours")
                band = [shot.at(px, py) for py in range(y, bottom) for px in range(x, x + w)]
                background = max(set(band), key=band.count)
                self.assertEqual(luminance(background) > 0.5, light, "the %s theme took" % theme)
                legible = [c for c in band if contrast(c, background) >= 4.5]
                self.assertGreater(len(legible), 40, "menu text at 4.5:1 against its bar")
                for px, py in [(x + w // 2, bottom + 2), (x + 5, y + h - 5),
                               (x + w - 5, bottom + 40)]:
                    self.assertEqual(shot.at(px, py), WINDOW)
                self.choose_by_keys("Right", "Return")  # "Выход"
                self.assertEqual(self.wait_exit(), 0)

    def choose_by_keys(self, *keys):
        self.display.key("F10")
        for k in keys:
            self.display.key(k)

    def test_f10_opens_the_menu(self):
        """F10 takes the keyboard into the menu bar; Down opens "Действия",
        Return chooses its first command; Right reaches "Выход"."""
        self.start_main_window()
        x, y, w, h = self.geo
        first = self.menu_bar_items()[0]
        before = self.display.screenshot()
        self.choose_by_keys("Down")
        shot = self.display.screenshot(SHOTS + "/f10-down.png")
        below = [(px, py) for py in range(first[1] + 10, y + h) for px in range(x, x + w)
                 if shot.at(px, py) != before.at(px, py)]
        self.assertTrue(below, "a drop-down opened")
        self.assertLess(abs(min(p[0] for p in below) - first[0]), 60, "under \"Действия\"")
        self.assertGreater(max(p[1] for p in below) - min(p[1] for p in below), 45, "three items")
        self.display.key("Return")  # "Круг"
        self.client_origin()  # the rings are there
        self.choose_by_keys("Right", "Return")  # "Выход"
        self.assertEqual(self.wait_exit(), 0)

    def test_boxes_hostile_paths_plainly(self):
        """A folder named with markup and bytes that are not UTF-8, thousands
        of levels deep: the box fits the screen, and OK answers it."""
        work = tempfile.mkdtemp()
        try:
            deep = os.path.join(work.encode(), b"a &amp; <i>b <img src=x.png> \xff")
            os.mkdir(deep)
            for _ in range(1800):
                deep = os.path.join(deep, b"d")
                os.mkdir(deep)
            self.start(cwd=deep)
            box = self.display.window("veltrano")
            time.sleep(0.5)
            self.display.screenshot(SHOTS + "/hostile-path.png")
            bx, by, bw, bh = self.display.geometry(box)
            left, right, top, bottom = self.display.frame_extents(box)
            self.assertGreaterEqual(bx - left, 0)
            self.assertGreaterEqual(by - top, 0)
            self.assertLessEqual(bx + bw + right, SCREEN[0])
            self.assertLessEqual(by + bh + bottom, SCREEN[1])
            self.display.run("xdotool", "windowactivate", "--sync", str(box))
            self.display.key("Return")
            self.main_window()
            self.program.terminate()
            self.program.wait(10)
        finally:
            subprocess.run(["rm", "-rf", "--", work], check=True)  # deeper than shutil goes


def luminance(colour):
    """WCAG relative luminance of an sRGB colour."""
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


if __name__ == "__main__":
    unittest.main()
