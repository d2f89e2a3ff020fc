# SPDX-License-Identifier: MIT
"""Driving a desktop program in its own Xvfb with a window manager (openbox
unless the test chooses another, or none), or in Weston's Xwayland: windows,
screenshots, the mouse and the keyboard, through the X tools."""
import os
import re
import signal
import struct
import subprocess
import sys
import time

from displays import start_x_server, xwayland_in_range
from menu import MENU_TABLE, menu
from session import Session

SCREEN = (1024, 768)
# What Display and its helpers run; a test using them requires these
# (needs.require).
X_TOOLS = ("Xvfb", "openbox", "xprop", "xdotool", "xwininfo", "xmessage", "import", "xmodmap")


def bmp_file_header(pixel_offset):
    """The 14-byte file header of a BMP whose pixels start at pixel_offset."""
    return b"BM" + struct.pack("<IHHI", 0, 0, 0, pixel_offset)


def bmp_info_header(width, height, bits, compression=0, colours=0):
    """A 40-byte information header; a negative height is top-down."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835,
                       colours, 0)


def read_bmp24(path):
    """The pixels of a bottom-up 24-bit BMP, as rows of (r, g, b), top first."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * row
        rows.append([(data[base + 3 * x + 2], data[base + 3 * x + 1], data[base + 3 * x])
                     for x in range(width)])
    return rows


# The window managers a test can choose, each as Debian starts it; each runs
# in a D-Bus session of its own, as on a desktop.
WINDOW_MANAGERS = {
    "openbox": ["openbox"],
    "mutter": ["mutter", "--x11", "--replace"],
    "kwin": ["kwin_x11", "--replace"],
    "metacity": ["metacity"],
    "xfwm4": ["xfwm4"],
    "fluxbox": ["fluxbox"],
    "fvwm3": ["fvwm3"],
    "twm": ["twm"],
}
# Said on standard error at every nudge of a settled screenshot, and where
# one is withheld: how often the harness helped the screen, and where not.
NUDGED = ("settled screenshot: nudge %d on %s (%s): the pointer over the menu bar of %s, "
          "%.1f s into the look")
NOT_NUDGED = ("settled screenshot: not shown %.1f s into the look on %s, and no compositing "
              "manager runs: no nudge, which could only hide a presenter fault")
# Prints the window id owning _NET_WM_CM_S<screen>, 0 for none (Xlib, which
# every X tool of the tests links; no X tool asks for a selection's owner).
COMPOSITOR_OWNER = r"""
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    raise SystemExit("cannot open the display")
atom = x.XInternAtom(display, b"_NET_WM_CM_S%d" % x.XDefaultScreen(display), 0)
print(x.XGetSelectionOwner(display, atom))
x.XCloseDisplay(display)
"""
# The title of the window that shows when a manager has started (wait_until_managing).
WM_PROBE = "veltrano-test-wm-probe"
# Those that publish no EWMH check window: they have taken the screen once
# they have made their own windows on it.
WITHOUT_EWMH = {"twm"}


def stop_group(process, seconds=10):
    """Ends a process started in a session of its own, and every process of
    that session: a window manager must not outlive its X server and take
    the next one that gets the same display number."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            process.poll()
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)
    process.wait()


def wait_for(condition, seconds, interval=0.05):
    """condition()'s first true value within `seconds`, asked every `interval`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out")


class Display:
    """An Xvfb of its own with the window manager `wm` (a WINDOW_MANAGERS
    key, or None for none), of `screen` pixels, with X resources
    `resources` (text for xrdb); `server_prefix` runs the server, as in
    ("unshare", "--ipc"), with `server_args` after its own. Its display
    number is its own (displays.py), and the server, the manager and the
    programs of `env` are in a session of their own (session.py), removed
    by close()."""

    def __init__(self, wm="openbox", screen=SCREEN, resources=None, server_prefix=(),
                 server_args=()):
        self.screen = screen
        self.wm = None
        self.wm_name = None
        self.nudges = 0
        self.xvfb = None
        self.session = Session("veltrano-xvfb-")
        try:
            # Only the clients given its cookie connect: no program of
            # another test, or one left over from a server that had this
            # number before, can reach this one. Never reset: a server
            # resets when its last client leaves (the xdotool that looked
            # for a window, where no manager runs) and meanwhile refuses
            # the program that connects.
            self.xvfb, number = start_x_server(
                [*server_prefix, "Xvfb", "-screen", "0", "%dx%dx24" % screen, "-nolisten", "tcp",
                 "-noreset", "-auth", self.session.xauthority, *server_args],
                stderr=subprocess.DEVNULL)
            self.env = dict(self.session.env, DISPLAY=":%d" % number,
                            XAUTHORITY=self.session.xauthority)
            self.env.pop("QT_QPA_PLATFORM", None)
            if wm:
                self.start_wm(wm)
            # After the manager, which may set resources of its own.
            if resources:
                subprocess.run(["xrdb", "-merge"], input=resources, text=True, env=self.env,
                               check=True)
        except BaseException:
            self.close()
            raise

    def server_pid(self):
        """The process id of the X server."""
        return self.xvfb.pid

    def start_wm(self, wm):
        """Starts the manager; once more if it has not taken the screen in 20
        seconds (kwin, now and then, waits that long on its D-Bus services)."""
        self.wm_name = wm
        for attempt in range(2):
            # KDE_DEBUG: no crash handler that would start kwin again.
            self.wm = subprocess.Popen(["dbus-run-session", "--"] + WINDOW_MANAGERS[wm],
                                       env=dict(self.env, KDE_DEBUG="1"),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            try:
                if wm in WITHOUT_EWMH:
                    self.wait_for(lambda: "0 children" not in self.out("xwininfo", "-root",
                                                                       "-children"), 20)
                    time.sleep(0.3)  # its menus and icon manager made, the root redirected
                else:
                    self.wait_for(lambda: "window id" in self.out("xprop", "-root",
                                                                  "_NET_SUPPORTING_WM_CHECK"), 20)
                    self.wait_until_managing()
                return
            except AssertionError as e:
                stop_group(self.wm)
                self.wm = None
                if attempt == 1:
                    raise AssertionError("%s did not start: %s" % (wm, e)) from None

    def wait_until_managing(self, seconds=20):
        """Until the manager frames a window of another client. A manager
        names its check window before it has finished starting, and
        openbox, asked to map a window in that time, reads the request
        with the last replies of its start and then sleeps on its
        connection until some later event comes: the window stays unmapped
        meanwhile. So a probe window is shown, and each look for its frame
        changes a root property, which is such an event; once the probe is
        framed the manager handles requests as they come. The probe's
        frame is gone too before this returns: the next client may be
        given the probe's window ids."""
        probe = subprocess.Popen(["xmessage", "-title", WM_PROBE, "-geometry", "+0+0", "."],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        frame = None
        try:
            def framed():
                self.run("xprop", "-root", "-f", "_VELTRANO_TEST_WAKE", "32c", "-set",
                         "_VELTRANO_TEST_WAKE", "1")
                return (self.windows(WM_PROBE) or [None])[0]
            try:
                frame = self.top_level(self.wait_for(framed, seconds))
            except AssertionError:
                raise AssertionError("the window manager framed no window in %d s (%s)"
                                     % (seconds, self.servers_state())) from None
        finally:
            probe.kill()
            probe.wait()
        self.wait_for(lambda: subprocess.run(["xwininfo", "-id", str(frame)], env=self.env,
                                             capture_output=True).returncode != 0, 10)

    def settled_screenshot(self, ready, geometry, seconds=20, save_as=None):
        """The first screenshot for which ready(shot) holds, or the last one
        after `seconds`. A compositing manager (mutter) on a loaded machine
        can show what a program drew seconds late, and now and then not at
        all, though the window holds it, until the window draws again: so
        after a while the pointer passes over the menu bar of the window at
        `geometry` (x, y, width, height), which repaints its items. Each
        such nudge is counted (self.nudges) and said on standard error.
        Where no compositing manager runs, the screen is the window's own
        pixels, and a nudge could only hide a presenter that failed to put
        them: there none is given, so such a look fails."""
        start = time.monotonic()
        nudges = [start + 3, start + 10]
        while True:
            shot = self.screenshot()
            now = time.monotonic()
            if ready(shot) or now > start + seconds:
                if save_as:  # once, not at every look
                    self.save_screenshot(save_as)
                return shot
            if nudges and now > nudges[0]:
                nudges.pop(0)
                compositor = self.compositing_manager()
                if compositor is None:
                    print(NOT_NUDGED % (now - start, self.env.get("DISPLAY")), file=sys.stderr)
                    nudges.clear()
                    continue
                self.nudges += 1
                print(NUDGED % (self.nudges, self.env.get("DISPLAY"), compositor, geometry,
                                now - start), file=sys.stderr)
                x, y, w, _ = geometry
                for px in (x + 20, x + w - 10):  # over the first item, then past the last
                    self.run("xdotool", "mousemove", str(px), str(y + 10))
                    time.sleep(0.5)
            else:
                time.sleep(0.2)

    def compositing_manager(self):
        """The window manager's name where a compositing manager holds the
        screen's _NET_WM_CM_S0 selection, as the EWMH has it; None where
        none does."""
        owner = subprocess.run([sys.executable, "-c", COMPOSITOR_OWNER], env=self.env,
                               capture_output=True, text=True, check=True).stdout.strip()
        return (self.wm_name or "a compositing manager") if owner != "0" else None

    def close(self):
        if self.wm:
            stop_group(self.wm)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        self.session.close()

    def out(self, *cmd):
        return subprocess.run(cmd, env=self.env, capture_output=True, text=True).stdout

    def run(self, *cmd):
        subprocess.run(cmd, env=self.env, check=True, capture_output=True)

    wait_for = staticmethod(wait_for)

    def windows(self, name):
        """The visible windows named `name` that hold no other of them, shown
        or not yet: a manager whose frames another client draws
        (mutter-x11-frames) names the frame window after the window it
        holds, and may show the frame a moment before the window in it."""
        def named(*only):
            return [int(i) for i in
                    self.out("xdotool", "search", *only, "--name", "^%s$" % name).split()]
        shown = named("--onlyvisible")
        if not shown:
            return shown
        holders = set()
        for wid in named():
            holders.update(self.ancestors(wid))
        return [wid for wid in shown if wid not in holders]

    def ancestors(self, wid):
        """The windows that hold `wid`, from its parent up to the root's child."""
        found = []
        try:
            while True:
                parent, root = self.parent_and_root(wid)
                if parent == root:
                    return found
                found.append(parent)
                wid = parent
        except IndexError:  # gone meanwhile: xwininfo told no tree
            return found

    def window(self, name, seconds=30):
        """The first visible window named `name`; a failure says how the
        servers stand and which windows there are."""
        try:
            return self.wait_for(lambda: (self.windows(name) or [None])[0], seconds)
        except AssertionError:
            raise AssertionError("no window %r in %d s on %s (%s); the windows: %s" % (
                name, seconds, self.env.get("DISPLAY"), self.servers_state(),
                self.out("xwininfo", "-root", "-tree"))) from None

    def servers_state(self):
        """Whether the X server and the window manager still run."""
        states = []
        for label, process in (("X server", getattr(self, "xvfb", None)),
                               ("compositor", getattr(self, "weston", None)),
                               ("window manager", self.wm)):
            if process is not None:
                code = process.poll()
                states.append("%s %s" % (label, "runs" if code is None else "ended %d" % code))
        return ", ".join(states) or "no server of ours"

    def geometry(self, wid):
        info = self.out("xwininfo", "-id", str(wid))

        def field(key):
            return int(info.split(key)[1].split()[0])
        return (field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                field("Width:"), field("Height:"))

    def frame_extents(self, wid):
        """left, right, top, bottom; None while the manager has set none."""
        text = self.out("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS")
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=")[1].split(","))

    def parent_and_root(self, wid):
        """The window that holds `wid` (a window manager's frame, or the
        root) and the root."""
        tree = self.out("xwininfo", "-tree", "-id", str(wid))
        return tuple(int(tree.split(label)[1].split()[0], 16)
                     for label in ("Parent window id:", "Root window id:"))

    def parent(self, wid):
        """The window that holds `wid`: a window manager's frame, or the root."""
        return self.parent_and_root(wid)[0]

    def top_level(self, wid):
        """The root's child that holds `wid`: its frame window, or `wid`
        itself where no manager framed it."""
        while True:
            parent, root = self.parent_and_root(wid)
            if parent == root:
                return wid
            wid = parent

    def screenshot(self, save_as=None, window="root"):
        raw = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, check=True).stdout
        if save_as:
            self.save_screenshot(save_as, window)
        width = self.screen[0] if window == "root" else self.geometry(window)[2]
        return Shot(raw, width)

    def save_screenshot(self, path, window="root"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-window", str(window), path], env=self.env, check=True)

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def key(self, *keys):
        """Each key as a user presses it: one with no modifier named (F10,
        Down) by its key code alone, as xdotool given such a name may press
        a modifier with it (Alt with F10 on Debian unstable)."""
        self.run("xdotool", "key", *[self.keycode(k) for k in keys])
        time.sleep(0.3)

    def keycode(self, key):
        """The key code that gives `key` with no modifier, as text; `key`
        itself for a combination, or one the keyboard map lacks."""
        if not hasattr(self, "keycodes"):
            self.keycodes = {}
            for line in self.out("xmodmap", "-pke").splitlines():
                match = re.match(r"keycode\s+(\d+) = (\S+)", line)
                if match:
                    self.keycodes.setdefault(match[2], match[1])
        return key if "+" in key else self.keycodes.get(key, key)


class WestonDisplay(Display):
    """Weston's headless compositor with its Xwayland: an X server whose
    window manager is Weston's own, which draws the frames."""

    def __init__(self, screen=SCREEN):
        self.screen = screen
        self.session = Session("veltrano-weston-")
        self.log = os.path.join(self.session.folder, "weston.log")
        with open(self.log, "w") as log:
            self.weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--xwayland", "--idle-time=0",
                 "--socket=wayland-e2e", "--width=%d" % screen[0], "--height=%d" % screen[1]],
                env=xwayland_in_range(self.session.env), stdout=log, stderr=log,
                start_new_session=True)

        def listening():
            with open(self.log) as log:
                said = log.read()
            # Also the end, when weston has given up.
            return (re.search(r"xserver listening on display (:\d+)", said) or
                    self.weston.poll() is not None or "display_range:" in said)
        try:
            found = self.wait_for(listening, 20)
            if found is True:
                raise AssertionError
        except AssertionError:
            with open(self.log) as log:
                said = log.read()[-2000:]
            self.close()
            raise AssertionError("weston did not start its Xwayland:\n" + said)
        self.env = dict(self.session.env, DISPLAY=found.group(1), QT_QPA_PLATFORM="xcb")
        self.wm = None
        self.nudges = 0

    def compositing_manager(self):
        """Weston composites every window of its Xwayland."""
        return "weston"

    def close(self):
        stop_group(self.weston)
        self.session.close()


class Shot:
    def __init__(self, raw, width=SCREEN[0]):
        self.raw = raw
        self.width = width

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.raw[i:i + 3])

    def where(self, colour, box):
        x0, y0, x1, y1 = box
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if self.at(x, y) == colour]


def clusters(values, gap):
    """Runs of values no more than `gap` apart, as (first, last)."""
    runs = []
    for v in sorted(set(values)):
        if runs and v - runs[-1][1] <= gap:
            runs[-1][1] = v
        else:
            runs.append([v, v])
    return [tuple(r) for r in runs]


def menu_bar_items(display, geometry):
    """Screen centres of a window's menu-bar items, from the dark pixels of
    their text, once the bar is drawn: a compositing manager (mutter) shows
    a window black until its program has painted it, which a slow (as a
    sanitized) program on a loaded machine does well after it is mapped."""
    x, y, w, _ = geometry

    def text(shot):
        dark = [(px, py) for py in range(y, y + 24) for px in range(x, x + w)
                if max(shot.at(px, py)) < 110]
        return 0 < len(dark) < w * 24 // 2 and dark

    def whole_bar(shot):
        """As many items as the menu table lists: a window half painted, or
        still black at its edges, shows other dark runs that are no item."""
        dark = text(shot)
        return dark and len(clusters([p[0] for p in dark], 8)) == len(menu())
    dark = text(display.settled_screenshot(whole_bar, geometry, 10))
    if not dark:
        raise AssertionError("no menu bar text")
    rows = [p[1] for p in dark]
    centre_y = (min(rows) + max(rows)) // 2
    return [((a + b) // 2, centre_y) for a, b in clusters([p[0] for p in dark], 8)]


def choose(display, geometry, top, item=None, before_item=None):
    """Clicks menu-bar item `top`, then item number `item` of its drop-down
    (calling `before_item` just before that click). The drop-down must show
    as many items as the menu table lists."""
    items = menu_bar_items(display, geometry)
    display.click(*items[top])
    if item is None:
        return
    x, y = items[top]
    seen = []
    listed = len(menu()[top][1])

    def drop_down_lines():
        """The drop-down's lines of text, once it shows them all: on a busy
        machine it may open well after the click."""
        shot = display.screenshot()
        dark = [(px, py) for py in range(y + 8, y + 100) for px in range(x - 8, x + 120)
                if max(shot.at(px, py)) < 110]
        seen[:] = clusters([p[1] for p in dark], 3)
        return len(seen) == listed and list(seen)
    try:
        lines = wait_for(drop_down_lines, 5, interval=0.1)
    except AssertionError:
        shots = os.environ.get("E2E_SHOTS")
        if shots:  # what the screen showed instead, for whoever reads the failure
            display.screenshot(os.path.join(shots, "no-drop-down-%d.png" % os.getpid()))
        raise AssertionError("the drop-down shows %d items, the menu table %s lists %d "
                             "(clicked at %d,%d of %s)"
                             % (len(seen), MENU_TABLE, listed, x, y, items)) from None
    a, b = lines[item]
    if before_item:
        before_item()
    display.click(x, (a + b) // 2)
