# SPDX-License-Identifier: MIT
"""A Wayland compositor of its own for a test: weston 10 headless with the
pixman renderer (no GPU), 1024 x 768 unless asked (logical pixels: times
the output scale, 1 unless asked, in device pixels), in a session of its
own, with its screenshooter open to clients (--debug). Or, given an X
display, weston in a window of it, whose seat takes the X server's
pointer (headless, weston gives its clients no seat)."""
import glob
import os
import shutil
import subprocess
import tempfile
import time

from needs import CONVERT
from session import Session
from xdriver import Shot

SCREEN = (1024, 768)
# What a test in a compositor of its own runs: the compositor, its
# screenshooter, and ImageMagick to read the screenshots.
WESTON_TOOLS = ("weston", "weston-screenshooter", CONVERT)


class Compositor:
    def __init__(self, scale=1, size=SCREEN, x_display=None):
        self.device = (size[0] * scale, size[1] * scale)
        self.session = Session("veltrano-weston-")
        self.runtime = self.session.runtime
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        # No animations: a window shows at once and as it is, never faded.
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                    "focus-animation=none\nbackground-image=/nonexistent\n"
                    "background-color=0xff102030\npanel-position=none\n")
        env = self.session.env
        backend = "headless-backend.so"
        if x_display is not None:
            backend = "x11-backend.so"
            env = dict(env, DISPLAY=x_display.env["DISPLAY"],
                       XAUTHORITY=x_display.env["XAUTHORITY"])
        self.weston = subprocess.Popen(
            ["weston", "--backend=" + backend, "--use-pixman", "--socket=wayland-test",
             "--width=%d" % size[0], "--height=%d" % size[1], "--idle-time=0",
             "--scale=%d" % scale, "--shell=desktop-shell.so", "--debug", "--config=" + config],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        socket = os.path.join(self.runtime, "wayland-test")
        end = time.monotonic() + 20
        while not os.path.exists(socket):
            if self.weston.poll() is not None or time.monotonic() > end:
                self.close()
                raise RuntimeError("weston did not start")
            time.sleep(0.05)
        self.env = dict(env, WAYLAND_DISPLAY="wayland-test", QT_QPA_PLATFORM="wayland")
        time.sleep(0.5)  # the shell's own clients come up

    def close(self):
        if self.weston.poll() is None:
            self.weston.terminate()
            self.weston.wait(10)
        self.log.close()
        self.session.close()

    def screenshot(self, save_as=None):
        """The whole output, as the compositor shows it now."""
        work = tempfile.mkdtemp(dir=self.runtime)
        subprocess.run(["weston-screenshooter"], cwd=work, env=self.env, check=True,
                       capture_output=True)
        png = glob.glob(os.path.join(work, "*.png"))[0]
        raw = subprocess.run([CONVERT, png, "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        if save_as:
            os.makedirs(os.path.dirname(save_as), exist_ok=True)
            shutil.copy(png, save_as)
        shutil.rmtree(work, ignore_errors=True)
        return Shot(raw, self.device[0])
