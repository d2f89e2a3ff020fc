# SPDX-License-Identifier: MIT
"""Wayland desktops of their own for a test, each in a D-Bus session and a
runtime folder of its own: GNOME's mutter, headless with a virtual monitor
and its Xwayland, and KDE's kwin_wayland on its virtual back end. A test
using them requires SESSION_TOOLS (needs.require)."""
import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from displays import xwayland_in_range
from xdriver import stop_group, wait_for

SESSION_TOOLS = ("dbus-run-session", "dbus-send", "gdbus", "mutter", "kwin_wayland", "Xwayland")
SOCKET = "wayland-test"


def read(path):
    """The text of the file at `path`; empty while there is none."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Session:
    """The compositor `kind` ("mutter" or "kwin"), mutter's virtual monitor
    of the size `monitor`; env is a client's environment on it, natively on
    Wayland (DISPLAY is that of the session's Xwayland where it has one, in
    x_env)."""

    def __init__(self, kind, monitor="1280x1024"):
        self.runtime = tempfile.mkdtemp(prefix="%s-" % kind)
        os.chmod(self.runtime, 0o700)
        self.log = os.path.join(self.runtime, "log")
        bus = os.path.join(self.runtime, "bus")
        if kind == "mutter":
            command = ["mutter", "--wayland", "--headless", "--virtual-monitor", monitor,
                       "--wayland-display=" + SOCKET]
        else:
            command = [self.kwin(), "--virtual", "--socket", SOCKET, "--width", "1280",
                       "--height", "1024"]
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
        # kwin 6 calls them windows, 5 clients.
        self.kwin_script("var cs = workspace.windowList ? workspace.windowList()"
                         " : workspace.clientList();\n"
                         "for (var i = 0; i < cs.length; ++i) {\n"
                         "  var c = cs[i], f = c.frameGeometry, b = c.bufferGeometry;\n"
                         "  print('window ' + JSON.stringify([c.caption, [f.x, f.y, f.width,"
                         " f.height], [b.x, b.y, b.width, b.height]]));\n"
                         "}\n")
        return [tuple(json.loads(line.split("window ", 1)[1]))
                for line in read(self.log).splitlines() if line.startswith("js: window ")]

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
