#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program under Xvfb next to a minimal Qt Widgets window (the floor
of our toolkit), measured in the same run:

    program_bench.py VELTRANO MINIMAL_WINDOW PRESENT_PROBE_SO FRAMES_DIR OUT.json

start-up to the window being mapped and to its first paint, peak memory,
wake-ups and CPU time while idle, CPU time per animation tick, and the length
of a full run against its nominal length. Times come from a preloaded probe
that notes when each program maps its window and hands pixels to the server.
"""
import glob
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xdriver import Display, choose  # noqa: E402

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "9"))
PRESENTS = ("shm_put", "put")


def cpu_ns(pid):
    return sum(int(open(f).read().split()[0]) for f in glob.glob("/proc/%d/task/*/schedstat" % pid))


def switches(pid):
    total = 0
    for f in glob.glob("/proc/%d/task/*/status" % pid):
        for line in open(f):
            if "ctxt_switches" in line:
                total += int(line.split()[1])
    return total


def peak_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def events(log):
    out = []
    if os.path.exists(log):
        for line in open(log):
            t, what, pixels = line.split()
            out.append((float(t), what, int(pixels)))
    return out


def measure(display, cmd, cwd, probe, title, start_animation, draws_at_start):
    log = os.path.join(display.work, "probe-%s.log" % title.strip())
    if os.path.exists(log):
        os.remove(log)
    env = dict(display.env, LD_PRELOAD=probe, PRESENT_PROBE_LOG=log)
    started = time.monotonic()
    program = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wid = display.window(title, 10)
        display.wait_for(lambda: display.frame_extents(wid), 5)
        time.sleep(1.5)
        ev = events(log)
        mapped = next(t for t, what, _ in ev if what == "map")
        painted = next(t for t, what, _ in ev if what in PRESENTS and t >= mapped)
        result = {"start_to_map_ms": (mapped - started) * 1000,
                  "start_to_first_paint_ms": (painted - started) * 1000}
        # Idle: nothing should wake the program.
        cpu0, sw0 = cpu_ns(program.pid), switches(program.pid)
        time.sleep(3.0)
        result["idle_cpu_ms_per_s"] = (cpu_ns(program.pid) - cpu0) / 1e6 / 3.0
        result["idle_wakeups_per_s"] = (switches(program.pid) - sw0) / 3.0
        # A run: steady-state CPU per tick, and the run's length.
        marks = [time.monotonic()]
        start_animation(wid, lambda: marks.append(time.monotonic()))
        mark = marks[-1]
        time.sleep(0.5)
        cpu0 = cpu_ns(program.pid)
        time.sleep(3.0)
        result["cpu_us_per_tick"] = (cpu_ns(program.pid) - cpu0) / 1e3 / 30
        time.sleep(2.5)
        presents = [(t, px) for t, what, px in events(log) if what in PRESENTS and t > mark]
        groups = []
        for t, px in presents:
            if groups and t - groups[-1][-1][0] < 0.05:
                groups[-1].append((t, px))
            else:
                groups.append([(t, px)])
        # With a start command that draws (veltrano), the first group is that
        # command and the run lasts from it to the last tick; the minimal
        # window's click draws nothing, so its run is timed from its first tick.
        ticks = len(groups) - 1 if draws_at_start else len(groups)
        result["ticks_seen"] = ticks
        result["run_ms"] = (groups[-1][0][0] - groups[0][0][0]) * 1000
        result["nominal_run_ms"] = (ticks if draws_at_start else ticks - 1) * 100.0
        steady = groups[5:-1] or groups[1:]
        result["pixels_presented_per_tick"] = sum(px for g in steady for _, px in g) / len(steady)
        result["peak_memory_kib"] = peak_kib(program.pid)
        return result
    finally:
        program.terminate()
        program.wait(10)


def median(rows, key):
    values = sorted(r[key] for r in rows)
    return values[len(values) // 2]


def main(veltrano, minimal, probe, frames, out):
    display = Display()
    display.work = os.path.dirname(os.path.abspath(out))
    try:
        def roll(wid, mark):
            choose(display, display.geometry(wid), 0, 2, before_item=mark)

        def click(wid, mark):
            x, y, w, h = display.geometry(wid)
            mark()
            display.click(x + w // 2, y + h // 2)

        rows = {"veltrano": [], "minimal": []}
        for _ in range(ROUNDS):  # interleaved, so both see the same machine
            rows["veltrano"].append(
                measure(display, [veltrano], frames, probe, "  Veltrano", roll, True))
            rows["minimal"].append(
                measure(display, [minimal, "--on-click"], frames, probe, "minimal", click, False))
        summary = {name: {key: median(r, key) for key in r[0]} for name, r in rows.items()}
        with open(out, "w") as f:
            json.dump({"rounds": ROUNDS, "median": summary, "all": rows}, f, indent=1)
        print(json.dumps(summary, indent=1))
    finally:
        display.close()


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
