# SPDX-License-Identifier: MIT
"""Wayland desktops of their own for a test, each in a D-Bus session and a
runtime folder of its own: GNOME's mutter, headless with a virtual monitor
and its Xwayland, and KDE's kwin_wayland on its virtual back end. A test
using them requires SESSION_TOOLS (needs.require); GnomeDisplay, GNOME's
session as the X driver's Display, GNOME_TOOLS."""
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

from displays import xwayland_in_range
from xdriver import SCREEN, X_TOOLS, Display, Shot, stop_group, wait_for

SESSION_TOOLS = ("dbus-run-session", "dbus-send", "gdbus", "mutter", "kwin_wayland", "Xwayland")
GNOME_TOOLS = ("dbus-run-session", "mutter", "Xwayland", *X_TOOLS)
SOCKET = "wayland-test"


def read(path):
    """The text of the file at `path`; empty while there is none."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Session:
    """The compositor `kind` ("mutter" or "kwin") with a screen of `screen`
    pixels, run through `prefix` (as in ("unshare", "--ipc")); env is a
    client's environment on it, natively on Wayland (DISPLAY is that of the
    session's Xwayland where it has one, in x_env)."""

    def __init__(self, kind, screen=(1280, 1024), prefix=()):
        self.runtime = tempfile.mkdtemp(prefix="%s-" % kind)
        os.chmod(self.runtime, 0o700)
        self.log = os.path.join(self.runtime, "log")
        bus = os.path.join(self.runtime, "bus")
        if kind == "mutter":
            command = [*prefix, "mutter", "--wayland", "--headless", "--virtual-monitor",
                       "%dx%d" % screen, "--wayland-display=" + SOCKET]
        else:
            command = [*prefix, self.kwin(), "--virtual", "--socket", SOCKET, "--width",
                       str(screen[0]), "--height", str(screen[1])]
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, KDE_DEBUG="1")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"):
            env.pop(name, None)
        with open(self.log, "w") as log:
            # The session bus's address noted for the test's own D-Bus calls;
            # mutter chooses its Xwayland's display number itself.
            self.process = subprocess.Popen(
                ["dbus-run-session", "--", "sh", "-c",
                 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0"; exec "$@"', bus] + command,
                env=xwayland_in_range(env) if kind == "mutter" else env, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_for(lambda: os.path.exists(os.path.join(self.runtime, SOCKET)) and
                     read(bus).strip(), 30, 0.1)
        except AssertionError:
            said = read(self.log)[-2000:]
            self.close()
            raise AssertionError("%s did not start: %s" % (kind, said))
        self.bus = read(bus).strip()
        self.env = dict(env, WAYLAND_DISPLAY=SOCKET, XDG_SESSION_TYPE="wayland",
                        DBUS_SESSION_BUS_ADDRESS=self.bus)
        self.env.pop("KDE_DEBUG")
        self.x_env = None
        if kind == "mutter":
            found = wait_for(lambda: re.search(r"public X11 display (:\d+)", read(self.log)),
                             20, 0.1)
            auth = wait_for(lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")),
                            20, 0.1)
            self.x_env = dict(self.env, DISPLAY=found.group(1), XAUTHORITY=auth[0])
        time.sleep(1.0)  # the compositor's own start-up settles

    def kwin(self):
        """kwin_wayland, or where the binary carries a file capability (which a
        container may refuse to grant at exec) a copy without it, under the
        same name: kwin's platform plugin loads only into kwin_wayland."""
        path = shutil.which("kwin_wayland")
        try:
            os.getxattr(path, "security.capability")
        except OSError:
            return path
        os.makedirs(os.path.join(self.runtime, "bin"))
        copy = os.path.join(self.runtime, "bin", "kwin_wayland")
        shutil.copy(path, copy)  # mode bits only, no extended attributes
        return copy

    def kwin_windows(self):
        """kwin's own idea of each window: (caption, frame geometry, buffer
        geometry), each geometry (x, y, width, height), by a kwin script."""
        # kwin 6 calls them windows, 5 clients. The log holds every
        # listing so far: this one's follow its mark.
        mark = "listing %d" % time.monotonic_ns()
        self.kwin_script("print('%s');\n" % mark +
                         "var cs = workspace.windowList ? workspace.windowList()"
                         " : workspace.clientList();\n"
                         "for (var i = 0; i < cs.length; ++i) {\n"
                         "  var c = cs[i], f = c.frameGeometry, b = c.bufferGeometry;\n"
                         "  print('window ' + JSON.stringify([c.caption, [f.x, f.y, f.width,"
                         " f.height], [b.x, b.y, b.width, b.height]]));\n"
                         "}\n")
        listing = read(self.log).split("js: %s\n" % mark)[-1]
        return [tuple(json.loads(line.split("window ", 1)[1]))
                for line in listing.splitlines() if line.startswith("js: window ")]

    def kwin_windows_of(self, pid):
        """The captions of kwin's windows that the process `pid` made, by a
        kwin script (kwin's own, as its window menu, are not among them)."""
        mark = "listing %d" % time.monotonic_ns()
        self.kwin_script("print('%s');\n" % mark +
                         "var cs = workspace.windowList ? workspace.windowList()"
                         " : workspace.clientList();\n"
                         "for (var i = 0; i < cs.length; ++i)\n"
                         "  if (cs[i].pid == %d) print('of ' + JSON.stringify(cs[i].caption));\n"
                         % pid)
        listing = read(self.log).split("js: %s\n" % mark)[-1]
        return [json.loads(line.split("of ", 1)[1])
                for line in listing.splitlines() if line.startswith("js: of ")]

    def mutter_scale(self, scale):
        """Gives mutter's monitor the scale `scale` (one it supports), as
        the desktop's display settings do, for this session."""
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.bus)
        call = ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method"]
        state = subprocess.run(call + ["org.gnome.Mutter.DisplayConfig.GetCurrentState"],
                               env=env, check=True, capture_output=True, text=True).stdout
        serial = re.match(r"\(uint32 (\d+),", state).group(1)
        connector, mode = re.search(r"\(\('([^']+)'[^)]*\), \[\('([^']+)'", state).groups()
        # 1: temporarily, as a test wants it.
        subprocess.run(call + ["org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial, "1",
                               "[(0, 0, %s, 0, true, [('%s', '%s', @a{sv} {})])]"
                               % (float(scale), connector, mode), "{}"],
                       env=env, check=True, capture_output=True)

    def kwin_script(self, text):
        """Runs the kwin script `text` (its print()s go to the log as
        "js: ...")."""
        name = "script-%d" % time.monotonic_ns()
        script = os.path.join(self.runtime, name + ".js")
        with open(script, "w") as f:
            f.write(text)
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.bus)
        subprocess.run(["dbus-send", "--session", "--dest=org.kde.KWin", "--print-reply",
                        "/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + script,
                        "string:" + name], env=env, check=True, capture_output=True)
        subprocess.run(["dbus-send", "--session", "--dest=org.kde.KWin", "--print-reply",
                        "/Scripting", "org.kde.kwin.Scripting.start"], env=env, check=True,
                       capture_output=True)
        time.sleep(0.5)

    def close(self):
        stop_group(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


def mutter_lists(option):
    """Whether this mutter's --help lists `option` ("--x11"): newer ones
    drop what GNOME no longer uses."""
    try:
        said = subprocess.run(["mutter", "--help"], capture_output=True, text=True,
                              timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return False
    return re.search(r"^\s*%s\b" % re.escape(option), said, re.M) is not None


def mutter_has_x11_session():
    """Whether this mutter still runs as an X window manager (mutter --x11):
    GNOME 49 dropped its X11 session, and with it the option."""
    return mutter_lists("--x11")


class GnomeDisplay(Display):
    """GNOME's Wayland session as a user has it: mutter --wayland (headless,
    a virtual monitor of `screen` pixels) with its Xwayland, where a program
    not asked for a platform runs on X and mutter frames its window. env is
    a client's environment there, Wayland's and Xwayland's both.
    `server_prefix` runs mutter, and so its Xwayland, as in Display."""

    def __init__(self, screen=SCREEN, server_prefix=()):
        self.screen = screen
        self.wm = None
        self.xvfb = None
        self.compositor = Session("mutter", screen, server_prefix)
        try:
            self.env = self.compositor.x_env
            # Xwayland's window manager is mutter's own, ready once it frames a window.
            self.wait_until_managing()
        except BaseException:
            self.compositor.close()
            raise

    def screenshot(self, save_as=None, window="root"):
        """As Display's; the screen is put together from the windows', as
        Xwayland (rootless) holds no picture of its root: each of the
        root's mapped children where it stands, the top-most last (frames,
        drop-downs), the rest black."""
        if window != "root":
            return super().screenshot(save_as, window)
        width, height = self.screen
        screen = bytearray(3 * width * height)
        shown = set(self.out("xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name",
                             "").split())
        # xwininfo lists the root's children top-most first, each with its
        # size and place: "0x... (...)  WxH+X+Y  +X+Y".
        tree = self.out("xwininfo", "-root", "-children")
        children = re.findall(
            r"^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$", tree, re.M)
        for wid, w, h, x, y in reversed(children):
            if str(int(wid, 16)) not in shown:
                continue
            x, y, w, h = int(x), int(y), int(w), int(h)
            raw = subprocess.run(["import", "-window", wid, "-depth", "8", "rgb:-"],
                                 env=self.env, capture_output=True).stdout
            if len(raw) != 3 * w * h:
                continue  # gone meanwhile
            for row in range(max(0, -y), min(h, height - y)):
                left, right = max(0, -x), min(w, width - x)
                if left < right:
                    at = 3 * ((y + row) * width + x)
                    screen[at + 3 * left:at + 3 * right] = raw[3 * (row * w + left):
                                                               3 * (row * w + right)]
        if save_as:
            os.makedirs(os.path.dirname(save_as), exist_ok=True)
            with open(save_as, "wb") as f:
                f.write(png(bytes(screen), width, height))
        return Shot(bytes(screen), width)

    def save_screenshot(self, path, window="root"):
        if window == "root":
            self.screenshot(path)
        else:
            super().save_screenshot(path, window)

    def server_pid(self):
        """The process id of the session's Xwayland, which mutter started in
        the session of its own that it runs in."""
        session = self.compositor.process.pid
        for entry in os.listdir("/proc"):
            stat = read("/proc/%s/stat" % entry) if entry.isdigit() else ""
            # pid (comm) state ppid pgrp session ...
            match = re.fullmatch(r"\d+ \((.*)\) \S+ \d+ \d+ (\d+) .*", stat.strip(), re.S)
            if match and match[1] == "Xwayland" and int(match[2]) == session:
                return int(entry)
        raise AssertionError("no Xwayland of mutter's (%s)" % self.servers_state())

    def servers_state(self):
        code = self.compositor.process.poll()
        return "mutter %s" % ("runs" if code is None else "ended %d" % code)

    def close(self):
        self.compositor.close()


def png(rgb, width, height):
    """A PNG file of 8-bit RGB pixels, rows top first."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))
