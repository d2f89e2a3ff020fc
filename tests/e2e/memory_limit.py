# SPDX-License-Identifier: MIT
"""The real program in a window larger than the memory it can have, under
Xvfb with openbox (mutter and kwin keep a window within the screen, so it
cannot be grown past memory there).

    memory_limit.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import os
import resource
import signal
import subprocess
import tempfile
import time
import unittest

import e2e  # takes VELTRANO and FRAMES_DIR from the command line
from e2e import CAPTION, DARK_RED, EXE, FRAMES, GREEN, SHOTS, WINDOW
from roll_model import ticks_to_stop
from xdriver import SCREEN

SANITIZED = os.environ.get("VELTRANO_SANITIZED", "0").lower() in ("1", "on", "true")


def limit_memory():
    if SANITIZED:
        # The sanitizer's shadow memory takes terabytes of address space, so
        # the limits there are the allocator's (in the environment) and one
        # on the size of files, memory files included.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (2 << 30, 2 << 30))
    else:
        limit = 3000000 * 1024  # ulimit -v 3000000
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


# What the program says when memory is short before its window shows: the
# room the toolkit takes to start is not there (StartRoom::kMiB beyond what
# is mapped when it starts, some 76 MiB), or that for a window of the
# screen's size, memory nothing of ours could catch, a toolkit thread that
# cannot start.
NO_ROOM = ("veltrano: not enough memory to start: the address space limit (ulimit -v) leaves "
           "less than the 32 MiB the toolkit takes\n")
OUT_OF_MEMORY = "veltrano: Out of memory.\n"
THREADS = "veltrano: not enough memory to start the toolkit's threads\n"
# The room for a window of the screen's size, found short once the screen is known.
NO_ROOM_FOR_SCREEN = ("veltrano: not enough memory to start: the address space limit (ulimit -v) "
                      "leaves less than the ",
                      " MiB a window of the screen's size (%d x %d) takes\n" % SCREEN)


class OutOfMemory(e2e.E2E):
    @unittest.skipIf(SANITIZED, "the sanitizer's shadow memory needs terabytes of address space")
    def test_starts_or_says_so_under_address_space_limits(self):
        """Under every address-space limit the program either starts and
        works, or says on standard error that memory is short and ends with
        1: never a signal, a core or a hang. Working is every command, the
        wheel's whole run, the window grown to the screen's size (no box:
        the room for it is found before the window shows), and an end with
        0. (Below some 76 MiB on Debian 12, 78 on 13 and 82 on unstable, the
        dynamic loader itself cannot map the libraries, before any code of
        ours, and ends with 127: the lowest row is above all three.)"""
        for mib in (84, 86, 90, 96, 100, 104, 107, 108, 110, 112, 116, 118, 120, 124, 128, 136,
                    160, 256):
            with self.subTest("ulimit -v %d" % (mib * 1024)):
                def limit(m=mib):
                    resource.setrlimit(resource.RLIMIT_AS, (m << 20, m << 20))
                    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                err = tempfile.TemporaryFile("w+")
                self.addCleanup(err.close)
                self.program = subprocess.Popen([EXE], cwd=FRAMES, env=self.display.env,
                                                preexec_fn=limit, stdout=subprocess.DEVNULL,
                                                stderr=err)
                self.display.wait_for(
                    lambda: self.program.poll() is not None or self.display.windows(CAPTION) or
                    self.display.windows("veltrano"), 20)

                def said():
                    err.seek(0)
                    return [t for t in err.readlines() if not t.startswith("QStandardPaths")]
                if self.program.poll() is not None:
                    self.assertEqual(self.program.returncode, 1, "".join(said()))
                    self.assertTrue(said(), "ended without a word")
                    last = said()[-1]
                    self.assertTrue(last in (NO_ROOM, OUT_OF_MEMORY, THREADS) or
                                    (last.startswith(NO_ROOM_FOR_SCREEN[0]) and
                                     last.endswith(NO_ROOM_FOR_SCREEN[1])), last)
                    continue
                self.framed(self.display.windows(CAPTION)[0])
                self.choose(0, 0)  # "Круг"
                self.client_origin()  # the rings are there
                self.choose(0, 2)  # "Крутить круг", to its end
                time.sleep(ticks_to_stop(self.geo[2]) * 0.1 + 1)
                self.assertIsNone(self.program.poll(), "ended by the roll: %s" % said())
                self.display.run("xdotool", "windowsize", "--sync", str(self.wid),
                                 str(SCREEN[0]), str(SCREEN[1]))
                time.sleep(1.0)
                self.assertIsNone(self.program.poll(), "ended by a resize: %s" % said())
                self.geo = self.display.geometry(self.wid)
                self.choose(0, 1)  # "Показать Круг[1]"
                time.sleep(0.5)
                self.assertIsNone(self.program.poll(), "ended by the picture: %s" % said())
                self.assertEqual(self.display.windows("veltrano"), [], "a box: %s" % said())
                self.program.terminate()
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual(self.display.windows(CAPTION), [])

    def test_a_window_grown_past_memory_lives_and_recovers(self):
        env = {}
        if SANITIZED:
            env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + \
                ":allocator_may_return_null=1:max_allocation_size_mb=2048"
            env["QT_XCB_NO_MITSHM"] = "1"  # Qt's own window memory from that allocator too
        self.program = subprocess.Popen([EXE], cwd=FRAMES, env=dict(self.display.env, **env),
                                        preexec_fn=limit_memory, stdout=subprocess.DEVNULL,
                                        stderr=self.capture())
        self.framed(self.main_window())
        _, _, width, height = self.geo
        self.choose(0, 0)  # "Круг"
        ox, oy = self.client_origin()

        # Grown past what can be had, again and again: one box, the drawing kept.
        for size in [32767, 30000, 32767]:
            self.display.run("xdotool", "windowsize", "--sync", str(self.wid), str(size),
                             str(size))
            time.sleep(1.0)
            self.assertIsNone(self.program.poll(), "ended at %d x %d" % (size, size))
        grown = self.display.geometry(self.wid)
        self.assertEqual(grown[2:], (32767, 32767))
        box = self.display.window("veltrano")
        self.assertEqual(self.display.windows("veltrano"), [box], "one box, not one a resize")
        # The window manager may have moved it; the client area keeps its place in it.
        gx, gy = ox - self.geo[0] + grown[0], oy - self.geo[1] + grown[1]
        shot = self.display.screenshot(SHOTS + "/outgrown.png")
        self.assertEqual(shot.at(gx + 20, gy + 70), DARK_RED)
        self.assertEqual(shot.at(gx + 70, gy + 70), WINDOW)
        self.assertEqual(shot.at(gx + width + 100, gy + 300), WINDOW, "beyond the surface")
        self.display.run("xdotool", "windowactivate", "--sync", str(box))
        self.display.key("Return")
        self.display.wait_for(lambda: not self.display.windows("veltrano"), 5)

        # Small again, everything works as before: it draws, and it grows.
        self.display.run("xdotool", "windowsize", "--sync", str(self.wid), str(width),
                         str(height))
        time.sleep(0.5)
        small = self.display.geometry(self.wid)
        self.assertEqual(small[2:], self.geo[2:])
        ox, oy = ox - self.geo[0] + small[0], oy - self.geo[1] + small[1]
        self.geo = small
        self.choose(0, 2)  # "Крутить круг": wipes the rings, rolls
        time.sleep(0.5)
        shot = self.display.screenshot()
        self.assertEqual(shot.at(ox + 20, oy + 70), WINDOW)
        self.assertTrue(shot.where(GREEN, (ox + 298, oy + 248, ox + 303, oy + 253)), "the ramp")
        self.choose(0, 0)  # "Круг" again
        self.assertEqual(self.client_origin(), (ox, oy))
        shot = self.display.screenshot(SHOTS + "/outgrown-small-again.png")
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 50, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW)
        self.display.run("xdotool", "windowsize", "--sync", str(self.wid), str(width + 60),
                         str(height))
        time.sleep(0.5)
        self.assertEqual(self.display.screenshot().at(ox + width + 30, oy + 100), WINDOW)
        self.assertEqual(self.display.windows("veltrano"), [], "no box again")
        self.display.run("xdotool", "windowactivate", "--sync", str(self.wid))
        self.display.key("alt+F4")
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
