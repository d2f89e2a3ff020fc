# SPDX-License-Identifier: MIT
"""Where the main window appears, in the real program, under the window
managers of the desktops people run, without one, on scaled screens and in
Weston's Xwayland and in GNOME's Wayland session (mutter --wayland with its
Xwayland, where the program runs on X): its outer frame, from what the
window manager publishes (_NET_FRAME_EXTENTS) and the client window's
geometry, or where the manager publishes nothing (twm), from its frame
window in the window tree.

    placement.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

# e2e takes VELTRANO and FRAMES_DIR
from e2e import DESKTOP_ID, EXE, FRAMES, SHOTS, WINDOW, shown_window
from needs import require
from sessions import GNOME_TOOLS, GnomeDisplay, mutter_has_x11_session
from xdriver import SCREEN, Display, WestonDisplay

require(*GNOME_TOOLS, "kwin_x11", "metacity", "xfwm4", "fluxbox", "fvwm3", "twm", "xrdb",
        "weston")

LARGE = (2048, 1536)
AT_ONE = (382, 177, 479, 355)

# The window manager of GNOME's Wayland session, as a set-up names it.
GNOME_WAYLAND = "GNOME on Wayland"

# name: (window manager, the program's environment, X resources, screen,
#        outer frame in device pixels, whether it stands from the first look)
SETUPS = {
    "openbox": ("openbox", {}, None, SCREEN, AT_ONE, True),
    "mutter --x11": ("mutter", {}, None, SCREEN, AT_ONE, True),
    # mutter 44 and later have their frames drawn by a client of their own,
    # which makes them once asked: the request is answered with no frame,
    # the real one follows before the window shows.
    GNOME_WAYLAND: (GNOME_WAYLAND, {}, None, SCREEN, AT_ONE, True),
    # kwin tells its frame only once the window is mapped: one resize then.
    "kwin_x11": ("kwin", {}, None, SCREEN, AT_ONE, False),
    "metacity": ("metacity", {}, None, SCREEN, AT_ONE, True),
    "xfwm4": ("xfwm4", {}, None, SCREEN, AT_ONE, True),
    # fluxbox lists the frame request but never answers it; fvwm3 does not
    # list it; twm publishes no frame at all. One resize once mapped.
    "fluxbox": ("fluxbox", {}, None, SCREEN, AT_ONE, False),
    "fvwm3": ("fvwm3", {}, None, SCREEN, AT_ONE, False),
    "twm": ("twm", {}, None, SCREEN, AT_ONE, False),
    "no window manager": (None, {}, None, SCREEN, AT_ONE, True),
    "scaled by 2": ("openbox", {"QT_SCALE_FACTOR": "2"}, None, LARGE, (764, 354, 958, 710), True),
    "Xft.dpi 192": ("openbox", {}, "Xft.dpi: 192\n", LARGE, (764, 354, 958, 710), True),
    "mutter scaled by 2": ("mutter", {"QT_SCALE_FACTOR": "2"}, None, LARGE,
                           (764, 354, 958, 710), True),
    "GNOME on Wayland scaled by 2": (GNOME_WAYLAND, {"QT_SCALE_FACTOR": "2"}, None, LARGE,
                                     (764, 354, 958, 710), True),
    "scaled by 1.5": ("openbox", {"QT_SCALE_FACTOR": "1.5"}, None, LARGE,
                      (573, 266, 718, 532), True),
}


def here(setups):
    """The set-ups this system has: GNOME's X11 session (mutter --x11) only
    where mutter still has it."""
    if mutter_has_x11_session():
        return setups
    return [(name, setup) for name, setup in setups if setup[0] != "mutter"]


def open_display(wm, screen, resources):
    """The display of a set-up: GNOME's Wayland session, or an Xvfb with
    the window manager `wm`."""
    if wm == GNOME_WAYLAND:
        return GnomeDisplay(screen)
    return Display(wm, screen, resources)


def shard(setups):
    """The set-ups of PLACEMENT_SHARD=I/N, every Nth from the Ith (CTest runs
    the table in parts side by side, tests/CMakeLists.txt); all without it."""
    part = os.environ.get("PLACEMENT_SHARD")
    if not part:
        return setups
    i, n = (int(v) for v in part.split("/"))
    return setups[i::n]


class Placement(unittest.TestCase):
    def run_program(self, display, env=None):
        said = tempfile.TemporaryFile("w+")
        self.addCleanup(said.close)
        program = subprocess.Popen([EXE], cwd=FRAMES, env=dict(display.env, **(env or {})),
                                   stdout=subprocess.DEVNULL, stderr=said)
        program.said = said
        return program

    def end(self, program):
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(10), 0)

    def application_id(self, display, wid):
        """The window's class, where it says its application is, as the
        manager left it; the same in _GTK_APPLICATION_ID, or nothing."""
        text = display.out("xprop", "-id", str(wid), "WM_CLASS", "_GTK_APPLICATION_ID")
        classes = re.findall(r'^WM_CLASS\(STRING\) = "[^"]*", "([^"]*)"$', text, re.M)
        gtk = re.findall(r'^_GTK_APPLICATION_ID\(UTF8_STRING\) = "([^"]*)"$', text, re.M)
        return classes[0] if classes == gtk and len(classes) == 1 else text

    @staticmethod
    def frame(display, wid):
        """left, right, top, bottom: as the manager publishes them, else from
        the outside of the window's top-level ancestor (its frame window)."""
        published = display.frame_extents(wid)
        if published:
            return published
        top = display.top_level(wid)
        if top == wid:
            return (0, 0, 0, 0)
        info = display.out("xwininfo", "-id", str(top))
        border = int(info.split("Border width:")[1].split()[0])
        fx, fy, fw, fh = display.geometry(top)  # the border's outside, the inside's size
        x, y, w, h = display.geometry(wid)
        return (x - fx, fx + fw + 2 * border - x - w, y - fy, fy + fh + 2 * border - y - h)

    def looks(self, display, wid, seconds=1.5):
        """The client geometry and frame extents from the first look on,
        each change once."""
        seen = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            look = (display.geometry(wid), self.frame(display, wid))
            if not seen or seen[-1] != look:
                seen.append(look)
            time.sleep(0.03)
        return seen

    def test_outer_frame_under_each_set_up(self):
        """Each set-up twice: a window manager showing its very first window
        may answer the frame request late and has the window corrected once;
        one that has shown windows before shows it at once where it answers."""
        chosen = shard(here(list(SETUPS.items())))
        self.assertTrue(chosen, "no set-up in this part of the table")
        for name, (wm, env, resources, screen, outer, at_once) in chosen:
            with self.subTest(name):
                display = open_display(wm, screen, resources)
                try:
                    for start in ("first", "second"):
                        with self.subTest(name, start=start):
                            self.place_once(display, "%s, %s start" % (name, start), wm, env,
                                            outer, at_once and start == "second")
                finally:
                    display.close()

    def place_once(self, display, name, wm, env, outer, at_once):
        program = None
        try:
            program = self.run_program(display, env)
            wid = shown_window(display, program, program.said, 20)
            seen = self.looks(display, wid)
            self.assertEqual(self.application_id(display, wid), DESKTOP_ID)
            (x, y, w, h), (left, right, top, bottom) = seen[-1]
            self.assertEqual((x - left, y - top, w + left + right, h + top + bottom),
                             outer, "outer frame (client %s, frame %s)" % seen[-1])
            if wm:
                self.assertGreater(top, 0, "the manager drew a title bar")
            if at_once:
                self.assertEqual(len(seen), 1, "moved or resized after mapping: %s" % seen)
            else:
                self.assertLessEqual(len(seen), 2, "more than one correction: %s" % seen)
            # The client window is painted to its last pixel, once a
            # compositing manager (mutter) has caught up with it: on a busy
            # machine its software compositing can take seconds. The last
            # column and row are read 16 pixels in from the bottom corners,
            # which kwin 6.7 rounds off.
            corners = [(x + w - 1, y + h - 17), (x + 16, y + h - 1), (x + w - 17, y + h - 1),
                       (x + w // 2, y + h - 2)]
            path = SHOTS + "/placed-%s.png" % re.sub(r"\W+", "-", name)
            shot = display.settled_screenshot(
                lambda shot: all(shot.at(px, py) == WINDOW for px, py in corners), (x, y, w, h),
                save_as=path)
            painted = [shot.at(px, py) for px, py in corners]
            if painted != [WINDOW] * len(corners):
                # Whether the program drew them: the window's own pixels,
                # which a compositing manager shows once it repaints.
                own = display.screenshot(window=wid)
                drawn = [own.at(px - x, py - y) for px, py in corners]
                self.fail("client pixels %s at %s on the screen, %s in the window itself; "
                          "looks %s" % (painted, corners, drawn, seen))
            self.end(program)
            time.sleep(0.3)  # the manager forgets the window
        finally:
            if program and program.poll() is None:
                program.kill()
                program.wait()

    def test_visible_window_in_westons_xwayland(self):
        """Weston draws the frame with a shadow around it that is not seen,
        in its own frame window: the window as seen, its opaque part, has
        the outer size."""
        display = WestonDisplay()
        program = None
        try:
            program = self.run_program(display)
            wid = shown_window(display, program, program.said, 20)
            time.sleep(1.0)
            self.assertEqual(self.application_id(display, wid), DESKTOP_ID)
            frame = display.parent(wid)
            _, _, fw, fh = display.geometry(frame)
            shot = display.screenshot(SHOTS + "/placed-weston-frame.png", window=frame)
            seen = [(px, py) for py in range(fh) for px in range(fw)
                    if shot.at(px, py) != (0, 0, 0)]  # the shadow is transparent black
            xs, ys = [p[0] for p in seen], [p[1] for p in seen]
            self.assertEqual((max(xs) - min(xs) + 1, max(ys) - min(ys) + 1), AT_ONE[2:])
            cx, cy, cw, ch = display.geometry(wid)
            fx, fy, _, _ = display.geometry(frame)
            self.assertEqual(shot.at(cx - fx + cw - 1, cy - fy + ch - 1), WINDOW)
            self.end(program)
        finally:
            if program and program.poll() is None:
                program.kill()
                program.wait()
            display.close()


if __name__ == "__main__":
    unittest.main()
