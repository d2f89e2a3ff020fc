# SPDX-License-Identifier: MIT
"""A Wayland desktop with a seat for a test: kwin_wayland on its X11
windowed back end, or mutter --nested, in a window of an Xvfb of its own
(xdriver.Display, no window manager); mutter only where it still nests
(nesting_compositors). The X server's pointer and keyboard
are the compositor's seat, so xdotool drives the program as a user would,
and the Xvfb's root shows what the compositor draws, its own window menu
among it. A test using it requires NESTED_TOOLS (needs.require)."""
import os
import re
import subprocess
import time

from sessions import SOCKET, Session, mutter_lists, read
from xdriver import X_TOOLS, Display, stop_group, wait_for

NESTED_TOOLS = ("dbus-run-session", "kwin_wayland", "mutter", *X_TOOLS)
# The Xvfb's screen: room beside the compositor's window for the pointer to
# wait outside it.
SCREEN = (1100, 850)


def mutter_nests():
    """Whether this mutter still runs nested in an X server (mutter
    --nested): newer ones (51 in Debian unstable) have no X11 back end, and
    with it no such option."""
    return mutter_lists("--nested")


def nesting_compositors():
    """The compositors that nest here: kwin_wayland, and mutter where it
    still can."""
    return ("kwin", "mutter") if mutter_nests() else ("kwin",)


class Nested:
    """`kind` ("kwin" or "mutter") nested in an Xvfb; env is a client's
    environment on it, output its output's place and size in the Xvfb
    (x, y, width, height), display the Xvfb."""

    def __init__(self, kind):
        self.display = Display(wm=None, screen=SCREEN)
        try:
            self.start(kind)
        except BaseException:
            self.display.close()
            raise

    def start(self, kind):
        self.runtime = self.display.session.runtime
        self.log = os.path.join(self.runtime, "compositor.log")
        env = dict(self.display.env, KDE_DEBUG="1")
        env.pop("WAYLAND_DISPLAY", None)
        if kind == "kwin":
            # kwin without its file capability, as sessions.Session runs it.
            command = [Session.kwin(self), "--x11-display", env["DISPLAY"], "--width", "1024",
                       "--height", "768", "--socket", SOCKET]
        else:
            command = ["mutter", "--nested", "--wayland", "--no-x11",
                       "--wayland-display=" + SOCKET]
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(["dbus-run-session", "--", *command], env=env,
                                            stdout=log, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        try:
            self.output = wait_for(self.compositor_window, 30, 0.1)
        except AssertionError:
            said = read(self.log)[-2000:]
            self.close()
            raise AssertionError("%s did not start nested: %s" % (kind, said))
        self.env = dict(env, WAYLAND_DISPLAY=SOCKET, XDG_SESSION_TYPE="wayland")
        self.env.pop("KDE_DEBUG")
        self.park()
        self.settle()

    def settle(self, seconds=20):
        """The Xvfb's screen once the compositor's window stops changing
        (mutter paints its background a while after it listens)."""
        time.sleep(1.0)
        last = self.display.screenshot().raw
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.5)
            now = self.display.screenshot().raw
            if now == last:
                return now
            last = now
        raise AssertionError("the compositor's window never settles")

    def compositor_window(self):
        """The compositor's window on the Xvfb once it listens: (x, y,
        width, height)."""
        if self.process.poll() is not None or \
                not os.path.exists(os.path.join(self.runtime, SOCKET)):
            return None
        tree = self.display.out("xwininfo", "-root", "-children")
        found = re.findall(r"^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                           tree, re.M)
        if not found:
            return None
        w, h, x, y = (int(v) for v in found[0])
        return (x, y, w, h)

    def park(self):
        """The pointer outside the compositor's window, where nothing the
        program shows lies under it."""
        self.display.run("xdotool", "mousemove", str(SCREEN[0] - 5), str(SCREEN[1] - 5))
        time.sleep(0.3)

    def pointer(self, *steps):
        """xdotool's pointer commands, each a list of its words, given
        time to reach the compositor in turn."""
        for step in steps:
            self.display.run("xdotool", *[str(w) for w in step])
            time.sleep(0.3)

    def drag(self, start, end, steps=12):
        """A press of the left button at `start`, moves in steps to `end`,
        released there (Xvfb coordinates)."""
        self.pointer(["mousemove", *start], ["mousedown", 1])
        for i in range(1, steps + 1):
            self.pointer(["mousemove", start[0] + (end[0] - start[0]) * i // steps,
                          start[1] + (end[1] - start[1]) * i // steps])
        self.pointer(["mouseup", 1])
        time.sleep(0.5)

    def close(self):
        stop_group(self.process)
        self.display.close()
