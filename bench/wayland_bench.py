#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program on Wayland beside the plain Qt program and a bare wl_shm
client drawing the same animation, in weston 10 headless with the pixman
renderer, measured in interleaved rounds of one run:

    wayland_bench.py VELTRANO QT_WINDOW WAYLAND_WINDOW WAYLAND_PROBE_SO REMOTE_CONTROL_SO \
        FRAMES_DIR OUT.json

A headless compositor has no input: veltrano's roll is started through its
real menu action and the Qt program's by a click sent to its drawing area,
both by a preloaded remote control (tests/support/remote_control.cpp) on
SIGUSR1; the bare client starts on SIGUSR1 itself. For each program and round:
CPU and wake-ups while idle; for an animation tick at its real 10 Hz the CPU
time of the program, that of the compositor, and the wake-ups of each of the
program's threads; peak memory. Times come from a preloaded probe
(bench/wayland_probe.c) that notes what a client commits. Then, in more
interleaved rounds of start-ups alone, start-up to the first whole frame: the
window and each subsurface of it committed with a buffer.
"""
import glob
import json
import os
import signal
import subprocess
import sys
import time

from program_bench import events, peak_kib
from weston import Compositor
from xdriver import wait_for

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "5"))
STARTUP_ROUNDS = int(os.environ.get("BENCH_STARTUP_ROUNDS", "15"))
TICKS_MEASURED = 30


def threads(pid):
    """{thread id: (name, CPU ns, voluntary switches)}"""
    out = {}
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            name = open(task + "/comm").read().strip()
            cpu = int(open(task + "/schedstat").read().split()[0])
            wake = next(int(line.split()[1]) for line in open(task + "/status")
                        if line.startswith("voluntary_ctxt_switches"))
        except (OSError, ValueError, StopIteration):
            continue
        out[int(os.path.basename(task))] = (name, cpu, wake)
    return out


def cpu_ns(pid):
    return sum(c for _, c, _ in threads(pid).values())


def wakeups(pid):
    return sum(w for _, _, w in threads(pid).values())


def per_thread_wakeups(pid, before, after, ticks):
    """Wake-ups a tick by thread, the main thread first, others by name."""
    out, seen = {}, {}
    for tid in sorted(after):
        name, _, wake = after[tid]
        seen[name] = seen.get(name, 0) + 1
        key = "main" if tid == pid else name if seen[name] == 1 else "%s %d" % (name, seen[name])
        out[key] = (wake - before.get(tid, (name, 0, 0))[2]) / ticks
    return out


def first_whole_frame(log, started):
    """Start-up to the first whole frame in ms: the window and every surface
    below it committed with a buffer; None until then."""
    tree, committed = set(), set()
    for t, what, number, surface in events(log):
        if what == "toplevel" and not tree:
            tree.add(surface)
        elif what == "sub" and number in tree:
            tree.add(surface)
        elif what == "commit" and surface in tree:
            committed.add(surface)
            if tree <= committed:
                return (t - started) * 1000
    return None


def tick_groups(log, after):
    """Commits with a buffer less than 50 ms apart: one tick each."""
    groups = []
    for t, what, number, _ in events(log):
        if what != "commit" or t <= after:
            continue
        if groups and t - groups[-1][-1][0] < 0.05:
            groups[-1].append((t, number))
        else:
            groups.append([(t, number)])
    return groups


class Program:
    def __init__(self, name, cmd, remote):
        self.name, self.cmd, self.remote = name, cmd, remote


def launch(compositor, program, cwd, probe, remote_so, work, tag):
    log = os.path.join(work, "probe-%s-%s.log" % (program.name, tag))
    if os.path.exists(log):
        os.remove(log)
    env = dict(compositor.env, PRESENT_PROBE_LOG=log)
    preload = [probe]
    if program.remote is not None:
        commands = os.path.join(work, "remote-%s" % program.name)
        with open(commands, "w") as f:
            f.write(program.remote + "\n")
        env["REMOTE_CONTROL"] = commands
        preload.append(remote_so)
    env["LD_PRELOAD"] = " ".join(preload)
    started = time.monotonic()
    process = subprocess.Popen(program.cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return process, log, started


def measure(compositor, program, cwd, probe, remote_so, work):
    process, log, started = launch(compositor, program, cwd, probe, remote_so, work, "run")
    pid, server = process.pid, compositor.weston.pid
    try:
        first = wait_for(lambda: first_whole_frame(log, started), 10)
        time.sleep(1.5)
        r = {"start_to_first_frame_ms": first, "start_cpu_ms": cpu_ns(pid) / 1e6}
        cpu0, wake0 = cpu_ns(pid), wakeups(pid)
        time.sleep(3.0)
        r["idle_cpu_ms_per_s"] = (cpu_ns(pid) - cpu0) / 1e6 / 3.0
        r["idle_wakeups_per_s"] = (wakeups(pid) - wake0) / 3.0
        mark = time.monotonic()
        process.send_signal(signal.SIGUSR1)
        wait_for(lambda: len(tick_groups(log, mark)) >= 6, 5)
        # Half-way between two ticks, so that the window holds whole ticks.
        last = tick_groups(log, mark)[-1][0][0]
        time.sleep(max(0.0, last + 0.05 + 0.1 * int((time.monotonic() - last) / 0.1 + 1)
                       - time.monotonic()))
        t0, before, server0 = time.monotonic(), threads(pid), cpu_ns(server)
        time.sleep(max(0.0, t0 + TICKS_MEASURED * 0.1 - time.monotonic()))
        t1, after, server1 = time.monotonic(), threads(pid), cpu_ns(server)
        ticks = len([g for g in tick_groups(log, mark) if t0 <= g[0][0] < t1])
        program_ns = sum(c for _, c, _ in after.values()) - sum(c for _, c, _ in before.values())
        r["ticks_in_window"] = ticks
        r["program_us_per_tick"] = program_ns / 1e3 / ticks
        r["compositor_us_per_tick"] = (server1 - server0) / 1e3 / ticks
        r["whole_tick_us"] = r["program_us_per_tick"] + r["compositor_us_per_tick"]
        r["wakeups_by_thread"] = per_thread_wakeups(pid, before, after, ticks)
        r["wakeups_per_tick"] = sum(r["wakeups_by_thread"].values())
        time.sleep(3.0)
        groups = tick_groups(log, mark)
        steady = groups[5:-1] or groups[1:]
        r["ticks_seen"] = len(groups) - 1
        r["pixels_damaged_per_tick"] = sum(n for g in steady for _, n in g) / len(steady)
        r["commits_per_tick"] = sum(len(g) for g in steady) / len(steady)
        r["peak_memory_kib"] = peak_kib(pid)
        maps = open("/proc/%d/maps" % pid).read()
        r["gl_stack_loaded"] = any(name in maps for name in
                                   ("libEGL_mesa", "libLLVM", "_dri.so", "libgallium"))
        return r
    finally:
        process.terminate()
        process.wait(10)


def start_up(compositor, program, cwd, probe, remote_so, work):
    process, log, started = launch(compositor, program, cwd, probe, remote_so, work, "start")
    try:
        return {"start_to_first_frame_ms": wait_for(lambda: first_whole_frame(log, started), 10)}
    finally:
        process.terminate()
        process.wait(10)
        time.sleep(0.2)


def main(veltrano, qt_window, wayland_window, probe, remote_so, frames, out):
    work = os.path.dirname(os.path.abspath(out))
    compositor = Compositor()
    try:
        # veltrano's client area on Wayland, asked of the program itself.
        control = os.path.join(work, "remote-size")
        with open(control, "w") as f:
            f.write("client\nwindow\n")
        env = dict(compositor.env, REMOTE_CONTROL=control, LD_PRELOAD=remote_so)
        if os.path.exists(control + ".out"):
            os.remove(control + ".out")
        sizer = subprocess.Popen([veltrano], cwd=frames, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(control + ".out") and
                 "ready" in open(control + ".out").read(), 10)
        sizer.send_signal(signal.SIGUSR1)
        answer = wait_for(lambda: os.path.exists(control + ".out") and
                          "done" in open(control + ".out").read() and
                          open(control + ".out").read(), 5)
        sizer.terminate()
        sizer.wait(10)
        client = next(line.split()[1:] for line in answer.splitlines() if line.startswith("client"))
        window = next(line.split()[1:] for line in answer.splitlines() if line.startswith("window"))
        size = (int(client[2]), int(client[3]))
        inner = (int(window[0]), int(window[1]))
        # The plain Qt program's drawing area starts below its menu bar.
        programs = [
            Program("veltrano", [veltrano], "item Действия Крутить круг"),
            Program("qt", [qt_window, "--on-click", str(inner[0]), str(inner[1])],
                    "click %d %d" % (inner[0] // 2, inner[1] // 2)),
            Program("wayland", [wayland_window, "--on-signal", str(size[0]), str(size[1])], None),
        ]
        rows = {p.name: [] for p in programs}
        for i in range(ROUNDS):
            for p in programs[i % 3:] + programs[:i % 3]:
                rows[p.name].append(measure(compositor, p, frames, probe, remote_so, work))
        starts = {p.name: [] for p in programs}
        for i in range(STARTUP_ROUNDS):
            for p in programs[i % 3:] + programs[:i % 3]:
                starts[p.name].append(start_up(compositor, p, frames, probe, remote_so, work))
        with open(out, "w") as f:
            json.dump({"rounds": ROUNDS, "startup_rounds": STARTUP_ROUNDS, "client_size": size,
                       "window_size": inner, "weston": subprocess.run(
                           ["weston", "--version"], capture_output=True, text=True).stdout.strip(),
                       "all": rows, "startup": starts}, f, indent=1)
    finally:
        compositor.close()


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
