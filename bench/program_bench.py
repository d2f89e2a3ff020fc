#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program under Xvfb with openbox beside two programs that draw the
same animation, one a plain Qt Widgets program and one a bare Xlib program,
measured in interleaved rounds of one run:

    program_bench.py VELTRANO QT_WINDOW XLIB_WINDOW PRESENT_PROBE_SO FRAMES_DIR OUT.json

For each program and round: CPU and wake-ups while idle; for an animation
tick at its real 10 Hz the CPU time of the program, that of the X server,
and the program's wake-ups; the length of the whole run; peak memory. Times come from
a preloaded probe that notes when a program maps its window and hands pixels
to the server; CPU time from /proc/PID/task/*/schedstat, wake-ups from the
threads' voluntary context switches. Then, in more interleaved rounds of
start-ups alone, start-up to the window being mapped and to its first paint:
under openbox, under no window manager and under one that never answers the
frame request (fluxbox), and under every other manager the desktop tests
run but twm, each in an X server of its own (BENCH_STARTUP_MANAGERS names them; a
manager not installed is left out). Where mutter no longer runs as an X
window manager (no `mutter --x11`, GNOME 49 on), its row is GNOME's Wayland
session instead, mutter headless with its Xwayland, where mutter frames the
programs' X windows ("mutter-xwayland"; said on standard error). Every program gets the
same D-Bus session bus, as on a desktop: without one, the toolkit would
start a bus of its own for each start, and leave it behind.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

import xdriver
from sessions import GnomeDisplay, mutter_has_x11_session
from xdriver import Display, choose

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "5"))
# Start-up alone varies most from run to run: more rounds of it.
STARTUP_ROUNDS = int(os.environ.get("BENCH_STARTUP_ROUNDS", "15"))
TICKS_MEASURED = 30
# Every manager the desktop tests run, and none; but twm, which places a
# window that names no position of its own only where the user clicks: the
# peers name none, and there they would never be mapped.
STARTUP_MANAGERS = os.environ.get(
    "BENCH_STARTUP_MANAGERS", "openbox none fluxbox mutter kwin metacity xfwm4 fvwm3").split()
# fluxbox as Debian starts it, where the tests' driver does not know it.
xdriver.WINDOW_MANAGERS.setdefault("fluxbox", ["fluxbox"])
PRESENTS = ("shm_put", "put")
# mutter's row where it has no X11 session: GNOME's Wayland one, on Xwayland.
MUTTER_XWAYLAND = "mutter-xwayland"
NO_X11_MUTTER = ("program_bench: this mutter has no X11 session (no --x11): its start-up row is "
                 "GNOME's Wayland session, the programs on its Xwayland (%s)" % MUTTER_XWAYLAND)


def cpu_ns(pid):
    total = 0
    for f in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            total += int(open(f).read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def wakeups(pid):
    total = 0
    for f in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            for line in open(f):
                if line.startswith("voluntary_ctxt_switches"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def peak_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def events(log):
    """(seconds, what, pixels, window) for each line of the probe's log."""
    out = []
    if os.path.exists(log):
        for line in open(log):
            parts = line.split()
            if len(parts) == 4:
                out.append((float(parts[0]), parts[1], int(parts[2]), int(parts[3])))
    return out


def groups_of(presents):
    """Presents less than 50 ms apart belong to one tick (or command)."""
    groups = []
    for t, px in presents:
        if groups and t - groups[-1][-1][0] < 0.05:
            groups[-1].append((t, px))
        else:
            groups.append([(t, px)])
    return groups


class Program:
    def __init__(self, name, cmd, title, start):
        self.name, self.cmd, self.title, self.start = name, cmd, title, start


def launch(display, program, cwd, probe, log_name):
    """Starts the program under the probe: its process, probe log and start time."""
    log = os.path.join(display.work, log_name)
    if os.path.exists(log):
        os.remove(log)
    env = dict(display.env, LD_PRELOAD=probe, PRESENT_PROBE_LOG=log)
    started = time.monotonic()
    process = subprocess.Popen(program.cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return process, log, started


def measure(display, program, cwd, probe, server_pid):
    process, log, started = launch(display, program, cwd, probe, "probe-%s.log" % program.name)
    pid = process.pid
    try:
        wid = display.window(program.title, 10)
        display.wait_for(lambda: display.frame_extents(wid), 5)
        time.sleep(1.5)
        times = first_paint(log, started)
        r = {"start_to_map_ms": times[0], "start_to_first_paint_ms": times[1],
             "start_cpu_ms": cpu_ns(pid) / 1e6}  # less disturbed by others than the time
        # Idle: nothing should wake the program.
        cpu0, wake0 = cpu_ns(pid), wakeups(pid)
        time.sleep(3.0)
        r["idle_cpu_ms_per_s"] = (cpu_ns(pid) - cpu0) / 1e6 / 3.0
        r["idle_wakeups_per_s"] = (wakeups(pid) - wake0) / 3.0
        # The run: the command that starts it, then a tick every 100 ms.
        mark = [time.monotonic()]
        program.start(wid, lambda: mark.__setitem__(0, time.monotonic()))
        display.wait_for(lambda: len(groups_of(
            [(t, px) for t, what, px, _ in events(log)
             if what in PRESENTS and t > mark[0]])) >= 6, 5)
        # Samples taken half-way between two ticks, so that each window holds
        # whole ticks and nothing else.
        last = groups_of([(t, px) for t, what, px, _ in events(log)
                          if what in PRESENTS and t > mark[0]])[-1][0][0]
        time.sleep(max(0.0, last + 0.05 + 0.1 * int((time.monotonic() - last) / 0.1 + 1)
                       - time.monotonic()))
        t0, cpu0, server0, wake0 = time.monotonic(), cpu_ns(pid), cpu_ns(server_pid), wakeups(pid)
        time.sleep(max(0.0, t0 + TICKS_MEASURED * 0.1 - time.monotonic()))
        t1, cpu1, server1, wake1 = time.monotonic(), cpu_ns(pid), cpu_ns(server_pid), wakeups(pid)
        ticks = len([g for g in groups_of([(t, px) for t, what, px, _ in events(log)
                                           if what in PRESENTS and t > mark[0]])
                     if t0 <= g[0][0] < t1])
        r["ticks_in_window"] = ticks
        r["program_us_per_tick"] = (cpu1 - cpu0) / 1e3 / ticks
        r["server_us_per_tick"] = (server1 - server0) / 1e3 / ticks
        r["whole_tick_us"] = r["program_us_per_tick"] + r["server_us_per_tick"]
        r["wakeups_per_tick"] = (wake1 - wake0) / ticks
        time.sleep(3.0)  # the rest of the run, and some
        groups = groups_of([(t, px) for t, what, px, _ in events(log)
                            if what in PRESENTS and t > mark[0]])
        # The first group is the start command's drawing; the run lasts from
        # it to the last tick.
        r["ticks_seen"] = len(groups) - 1
        r["run_ms"] = (groups[-1][0][0] - groups[0][0][0]) * 1000
        r["nominal_run_ms"] = r["ticks_seen"] * 100.0
        r["run_error_ms"] = abs(r["run_ms"] - r["nominal_run_ms"])
        steady = groups[5:-1] or groups[1:]
        r["pixels_presented_per_tick"] = sum(px for g in steady for _, px in g) / len(steady)
        r["puts_per_tick"] = sum(len(g) for g in steady) / len(steady)
        r["peak_memory_kib"] = peak_kib(pid)
        return r
    finally:
        process.terminate()
        process.wait(10)


def first_paint(log, started):
    """Start-up to the window mapped and to its first whole paint, in ms, from
    the probe's log; None until then. The window may be more than one X
    window (veltrano's client area is one of its own): it is mapped once the
    last of those mapped before any pixels is, and painted once each of them
    has been handed pixels."""
    ev = events(log)
    windows = {w for _, what, _, w in ev if what == "map"}  # not pictures of the server's
    first_put = next((t for t, what, _, w in ev if what in PRESENTS and w in windows), None)
    if first_put is None:
        return None
    maps = {}
    for t, what, _, window in ev:
        if what == "map" and t <= first_put:
            maps.setdefault(window, t)
    if not maps:
        return None
    painted = []
    for window, mapped in maps.items():
        put = next((t for t, what, _, w in ev if what in PRESENTS and w == window and t >= mapped),
                   None)
        if put is None:
            return None
        painted.append(put)
    return (max(maps.values()) - started) * 1000, (max(painted) - started) * 1000


def start_up(display, program, cwd, probe):
    """One start to the first paint, then the program is ended."""
    process, log, started = launch(display, program, cwd, probe,
                                   "probe-%s-start.log" % program.name)
    try:
        times = display.wait_for(lambda: first_paint(log, started), 10)
        return {"start_to_map_ms": times[0], "start_to_first_paint_ms": times[1]}
    finally:
        process.terminate()
        process.wait(10)
        time.sleep(0.3)  # the window manager forgets the window


def client_size(display, wid):
    """The size of veltrano's client area: its X window of its own."""
    tree = display.out("xwininfo", "-children", "-id", str(wid))
    sizes = [(int(w), int(h)) for w, h in re.findall(r"(\d+)x(\d+)[+-]\d+[+-]\d+\s+[+-]", tree)]
    return max(sizes, key=lambda s: s[0] * s[1]) if sizes else None


def session_bus():
    """A D-Bus session bus of its own: the process and its address."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bus, bus.stdout.readline().strip()


def start_ups(programs, frames, probe, bus, work, wm):
    """STARTUP_ROUNDS interleaved rounds of start-ups alone under the manager `wm`
    (None for none), in an X server of its own; for MUTTER_XWAYLAND, in
    GNOME's Wayland session, on its Xwayland, with the session's own bus."""
    if wm == MUTTER_XWAYLAND:
        display = GnomeDisplay()
        # Both Qt programs on X, as the others are measured: veltrano takes
        # the session's X server by itself, a plain Qt program would take
        # Wayland.
        display.env["QT_QPA_PLATFORM"] = "xcb"
    else:
        display = Display(wm=wm)
        display.env["DBUS_SESSION_BUS_ADDRESS"] = bus
    display.work = work
    try:
        for p in programs:  # the server's and the caches' first start, not counted
            start_up(display, p, frames, probe)
        starts = {p.name: [] for p in programs}
        for i in range(STARTUP_ROUNDS):
            for p in programs[i % 3:] + programs[:i % 3]:
                starts[p.name].append(start_up(display, p, frames, probe))
        return starts
    finally:
        display.close()


def main(veltrano, qt_window, xlib_window, probe, frames, out):
    bus, address = session_bus()
    display = Display()
    work = display.work = os.path.dirname(os.path.abspath(out))
    display.env["DBUS_SESSION_BUS_ADDRESS"] = address
    try:
        def roll(wid, mark):
            choose(display, display.geometry(wid), 0, 2, before_item=mark)

        def click(wid, mark):
            x, y, w, h = display.geometry(wid)
            mark()
            display.click(x + w // 2, y + h // 2)

        # The plain Qt program's window is the size of veltrano's, the bare
        # program's that of veltrano's client area.
        probe_run = subprocess.Popen([veltrano], cwd=frames, env=display.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = display.window("  Veltrano", 10)
        display.wait_for(lambda: display.frame_extents(wid), 5)
        time.sleep(1.0)
        size = client_size(display, wid) or (477, 311)
        inner = display.geometry(wid)[2:]
        probe_run.terminate()
        probe_run.wait(10)

        programs = [Program("veltrano", [veltrano], "  Veltrano", roll),
                    Program("qt", [qt_window, "--on-click", str(inner[0]), str(inner[1])], "qt",
                            click),
                    Program("xlib", [xlib_window, "--on-click", str(size[0]), str(size[1])],
                            "xlib", click)]
        rows = {p.name: [] for p in programs}
        for i in range(ROUNDS):  # interleaved, each in turn first, on the same machine
            for p in programs[i % 3:] + programs[:i % 3]:
                rows[p.name].append(measure(display, p, frames, probe, display.xvfb.pid))
        display.close()
        display = None
        by_manager = {}
        for name in STARTUP_MANAGERS:
            if name == "mutter" and shutil.which("mutter") and not mutter_has_x11_session():
                print(NO_X11_MUTTER, file=sys.stderr)
                if shutil.which("Xwayland"):
                    by_manager[MUTTER_XWAYLAND] = start_ups(programs, frames, probe, address,
                                                            work, MUTTER_XWAYLAND)
            elif name == "none" or shutil.which(xdriver.WINDOW_MANAGERS[name][0]):
                by_manager[name] = start_ups(programs, frames, probe, address, work,
                                             None if name == "none" else name)
        with open(out, "w") as f:
            json.dump({"rounds": ROUNDS, "startup_rounds": STARTUP_ROUNDS, "client_size": size,
                       "window_size": inner, "all": rows,
                       "startup": by_manager.get("openbox") or next(iter(by_manager.values())),
                       "startup_by_manager": by_manager}, f, indent=1)
    finally:
        if display is not None:
            display.close()
        bus.terminate()
        bus.wait(10)


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
