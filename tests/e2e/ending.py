# SPDX-License-Identifier: MIT
"""How the real program ends under Xvfb with openbox, as a shell and a
desktop expect: an end signal it was started with ignored stays ignored, a
flood of end signals ends it once with status 0, and nothing it started
stays behind.

    ending.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import os
import random
import signal
import subprocess
import threading
import time
import unittest

import e2e  # takes VELTRANO and FRAMES_DIR from the command line
from e2e import CAPTION
from needs import require
from xdriver import Display, wait_for

require("dbus-launch")


# What the program may take after an end signal when its loop is blocked
# (TEndSignals::kGraceSeconds), and a loaded machine's margin over it.
GRACE = 3
MARGIN = 7


def caught(pid):
    """The signals process `pid` has a handler for (its SigCgt), or None
    once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    mask = int(line.split()[1], 16)
                    return {s for s in (signal.SIGTERM, signal.SIGHUP) if mask >> (s - 1) & 1}
    except OSError:
        return None
    return set()


def sockets(pid):
    """How many sockets process `pid` has open (none once it is gone)."""
    count = 0
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return 0
    for fd in fds:
        try:
            count += os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:")
        except OSError:
            pass
    return count


def flood(pid, sig, stop):
    """Sends `sig` to `pid` as fast as it goes until `stop` is set or the
    process is gone (reaped)."""
    while not stop.is_set():
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return


class Ending(e2e.E2E):
    def test_end_signals_as_a_shell_expects(self):
        """Started with SIGHUP ignored (nohup) or SIGINT ignored (a shell's
        background job), that signal leaves it running and SIGTERM still
        ends it with 0. A stream of SIGHUP that lasts until the process is
        gone ends it once, with status 0: the first one starts the shutdown,
        the rest neither hold it back nor end the process by a signal."""
        cases = {
            "SIGHUP inherited ignored": (signal.SIGHUP, (signal.SIGHUP,), False),
            "SIGINT inherited ignored": (signal.SIGINT, (signal.SIGINT,), False),
            "SIGHUP flood until the end": (signal.SIGHUP, (), True),
            "SIGTERM flood until the end": (signal.SIGTERM, (), True),
        }
        for case, (sig, ignored, flooding) in cases.items():
            with self.subTest(case):
                self.start_main_window(ignored=ignored)
                self.choose(0, 2)  # "Крутить круг": a shutdown with a timer running
                if not flooding:
                    for _ in range(3):
                        self.program.send_signal(sig)
                    time.sleep(1.0)
                    self.assertIsNone(self.program.poll(), "ended by an ignored signal")
                    self.assertTrue(self.display.windows(CAPTION))
                    self.program.send_signal(signal.SIGTERM)
                    self.assertEqual(self.wait_exit(), 0)
                    continue
                stop = threading.Event()
                sender = threading.Thread(target=flood, args=(self.program.pid, sig, stop))
                sender.start()
                try:
                    self.assertEqual(self.wait_exit(20), 0)
                finally:
                    stop.set()
                    sender.join()
                self.assertEqual(self.display.windows(CAPTION), [])

    def test_end_signals_at_any_moment_of_start_up(self):
        """SIGTERM and SIGHUP are caught before the toolkit opens the display
        (the handler is there when its first socket is), and one sent at any
        moment from then on, before or after the window shows, ends the
        program with 0 at once, its window gone; SIGINT, at its default
        until the toolkit takes it, ends it by SIGINT all the same. (Before the handler is in
        place the dynamic loader is still mapping the libraries: milliseconds
        that no program can cover.)"""
        for sig, status in [(signal.SIGTERM, 0), (signal.SIGHUP, 0),
                            (signal.SIGINT, -signal.SIGINT)]:
            for run in range(15):
                delay = random.uniform(0, 0.12)
                with self.subTest(signal=sig.name, run=run, delay=round(delay, 3)):
                    self.start()
                    pid = self.program.pid
                    # Seen once the display is being opened, the handler
                    # must be there already, however late this looks.
                    wait_for(lambda: sockets(pid), 10, 0.0005)
                    self.assertEqual(caught(pid), {signal.SIGTERM, signal.SIGHUP},
                                     "the display opened before the handler")
                    time.sleep(delay)
                    self.program.send_signal(sig)
                    self.assertEqual(self.wait_exit(), status)
        self.assertEqual(self.display.windows(CAPTION), [])

    def test_an_end_signal_ends_it_when_the_server_stops_answering(self):
        """With the X server stopped (SIGSTOP) while the wheel rolls, the
        program's writes fill the connection and its loop blocks: an end
        signal still ends it, with 0 (Ctrl+C by SIGINT), within the grace
        of a few seconds it gives the loop. The server has no MIT-SHM, so
        that every step's picture goes through the connection."""
        for sig, status in [(signal.SIGTERM, 0), (signal.SIGHUP, 0),
                            (signal.SIGINT, -signal.SIGINT)]:
            with self.subTest(signal=sig.name):
                self.display.close()
                self.display = Display(server_args=("-extension", "MIT-SHM"))
                self.start_main_window()
                self.choose(0, 2)  # "Крутить круг"
                time.sleep(0.5)
                self.display.xvfb.send_signal(signal.SIGSTOP)
                try:
                    time.sleep(2)  # steps enough to fill the connection
                    self.program.send_signal(sig)
                    started = time.monotonic()
                    self.assertEqual(self.wait_exit(GRACE + MARGIN), status, self.program_said())
                    self.assertLess(time.monotonic() - started, GRACE + MARGIN)
                finally:
                    self.display.xvfb.send_signal(signal.SIGCONT)

    def test_leaves_no_bus_daemon_behind(self):
        """Without a session bus address, the toolkit's D-Bus library would
        autolaunch a bus (dbus-launch and its dbus-daemon) that outlives the
        program; nothing of the kind that it started runs once it ends."""
        # What the program starts inherits its environment: this mark tells
        # its processes from others' on a display of the same number.
        mark = b"VELTRANO_BUS_TEST=%d.%d" % (os.getpid(), time.monotonic_ns())
        env = dict(self.display.env, VELTRANO_BUS_TEST=mark.split(b"=")[1].decode())
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.program = subprocess.Popen([e2e.EXE], cwd=e2e.FRAMES, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.capture())
        self.main_window()
        time.sleep(1.0)  # the toolkit's accessibility and theme look for the bus
        self.program.terminate()
        self.assertEqual(self.wait_exit(), 0)
        time.sleep(0.5)
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read().split(b"\0")
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue  # gone, or another user's
            if (os.path.basename(command[0]) in (b"dbus-launch", b"dbus-daemon") and
                    mark in environ):
                left.append(int(pid))
        for pid in left:
            os.kill(pid, signal.SIGTERM)
        self.assertEqual(left, [], "bus processes left for this display")


if __name__ == "__main__":
    unittest.main()
