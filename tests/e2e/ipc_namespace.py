# SPDX-License-Identifier: MIT
"""The real program with the X server in an IPC namespace of its own, under
Xvfb with openbox, mutter (where it still has --x11) and kwin, and in
GNOME's Wayland session, whose Xwayland shares mutter's namespace. Needs
root, for the namespaces.

    ipc_namespace.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import subprocess
import time
import unittest

import e2e  # takes VELTRANO and FRAMES_DIR from the command line
from e2e import CAPTION, DARK_RED, EXE, FRAMES, GREEN, SHOTS, WINDOW
from needs import require, require_root
from sessions import GNOME_TOOLS, GnomeDisplay, mutter_has_x11_session
from xdriver import Display

require("unshare", "nsenter", *GNOME_TOOLS, "kwin_x11")
require_root("making IPC namespaces takes")

RED = (255, 0, 0)
GNOME_WAYLAND = "GNOME on Wayland"


class SeparateIpc(e2e.E2E):
    """The X server in an IPC namespace of its own that holds segments of the
    same owner, filled with red, under the ids a fresh namespace hands out
    first; the program in another fresh namespace would get those very ids
    for System V segments of its own."""

    SEGMENTS = 16
    SEGMENT_BYTES = 4 << 20

    def setUp(self):
        self.display = None
        self.program = None

    def tearDown(self):
        if self.display:
            super().tearDown()

    def start_display(self, wm):
        """A new X server in a namespace of its own holding the red segments."""
        prefix = ("unshare", "--ipc")
        self.display = (GnomeDisplay(server_prefix=prefix) if wm == GNOME_WAYLAND
                        else Display(wm=wm, server_prefix=prefix))
        made = subprocess.run(
            ["nsenter", "--ipc=/proc/%d/ns/ipc" % self.display.server_pid(), "python3", "-c",
             RED_SEGMENTS, str(self.SEGMENTS), str(self.SEGMENT_BYTES)],
            capture_output=True, text=True, check=True).stdout.split()
        # Under the ids the program's namespace hands out first: from 0, or in
        # GNOME's session after the few that mutter and Xwayland made first.
        first = int(made[0]) if wm == GNOME_WAYLAND and made else 0
        self.assertLess(first, self.SEGMENTS)
        self.assertEqual(made, [str(i) for i in range(first, first + self.SEGMENTS)])
        self.red = made

    def segments(self, pid):
        table = subprocess.run(["nsenter", "--ipc=/proc/%d/ns/ipc" % pid, "cat",
                                "/proc/sysvipc/shm"], capture_output=True, text=True,
                               check=True).stdout
        return [line.split()[1] for line in table.splitlines()[1:]]

    def test_the_window_shows_our_pixels_never_another_namespaces(self):
        managers = ["openbox", "mutter", GNOME_WAYLAND, "kwin"]
        for wm in [m for m in managers if m != "mutter" or mutter_has_x11_session()]:
            with self.subTest(wm=wm):
                self.start_display(wm)
                try:
                    self.check_window(wm)
                finally:
                    self.tearDown()
                    self.display = self.program = None

    def check_window(self, wm):
        self.program = subprocess.Popen(["unshare", "--ipc", EXE], cwd=FRAMES,
                                        env=self.display.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.framed(self.display.window(CAPTION))
        x, y, w, h = self.geo
        self.choose(0, 0)  # "Круг"
        ox, oy = self.client_origin()
        shot = self.display.screenshot("%s/separate-ipc-%s.png" % (SHOTS, wm.replace(" ", "-")))
        self.assertEqual(shot.where(RED, (x, y, x + w, y + h)), [])
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 50, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + w - 5, oy + 10), WINDOW)
        self.choose(0, 2)  # "Крутить круг"
        time.sleep(1.0)  # frames presented since, each a chance to take a wrong segment
        ramp = (ox + 298, oy + 248, ox + 303, oy + 253)
        shot = self.display.settled_screenshot(
            lambda shot: shot.at(ox + 70, oy + 70) == WINDOW and shot.where(GREEN, ramp), self.geo,
            save_as="%s/separate-ipc-rolling-%s.png" % (SHOTS, wm.replace(" ", "-")))
        self.assertEqual(self.segments(self.program.pid), [], "a System V segment of ours")
        self.assertLessEqual(set(self.red), set(self.segments(self.display.server_pid())))
        self.assertEqual(shot.where(RED, (x, y, x + w, y + h)), [])
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW, "the rings wiped by the run")
        self.assertTrue(shot.where(GREEN, ramp), "the ramp")
        self.choose(1)  # "Выход"
        self.assertEqual(self.wait_exit(), 0)


# Makes N segments of BYTES in the namespace it runs in, each filled with
# red pixel words and left there; prints their ids.
RED_SEGMENTS = r"""
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.shmat.restype = ctypes.c_void_p
for _ in range(int(sys.argv[1])):
    size = int(sys.argv[2])
    id = libc.shmget(0, ctypes.c_size_t(size), 0o1600)
    address = libc.shmat(id, None, 0)
    ctypes.memmove(address, b"\x00\x00\xff\x00" * (size // 4), size)
    libc.shmdt(ctypes.c_void_p(address))
    print(id)
"""

if __name__ == "__main__":
    unittest.main()
