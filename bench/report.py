#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the benchmark results of one run into docs/benchmarks.md: report.py RESULTS_DIR"""
import glob
import json
import os
import platform
import sys
from statistics import median

results = sys.argv[1]


def load(name):
    with open(os.path.join(results, name)) as f:
        return json.load(f)


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory = "%.0f GiB" % (int(f.readline().split()[1]) / 1024 / 1024)
    return "%s, %d cores, %s, Linux %s" % (model, os.cpu_count(), memory, platform.release())


def figure(values, digits=1):
    """Median, then the range over the rounds."""
    f = "%%.%df" % digits
    return (f + " (" + f + "–" + f + ")") % (median(values), min(values), max(values))


def ratio(values):
    return "%.2f× (%.2f–%.2f)" % (median(values), min(values), max(values))


program = load("program.json")
rows = program["all"]
rounds = program["rounds"]
NAMES = ("veltrano", "qt", "xlib")
LABELS = {"veltrano": "veltrano", "qt": "plain Qt Widgets", "xlib": "bare Xlib"}


STARTUP_KEYS = ("start_to_map_ms", "start_to_first_paint_ms")
starts = program.get("startup") or rows


def table(key):
    return starts if key in STARTUP_KEYS else rows


def values(name, key):
    return [r[key] for r in table(key)[name]]


def ratios(key, other):
    """Veltrano's figure over the other program's, round by round."""
    t = table(key)
    return [a[key] / b[key] for a, b in zip(t["veltrano"], t[other]) if b[key]]


def verdict(value, limit, what):
    return ("met" if value <= limit else "**not met**") + ": %s" % what


RUNS = program.get("bench_runs", 1)
lines = ["<!-- SPDX-License-Identifier: MIT -->", "# Benchmarks", "",
         "Figures from %s of `bench/run.sh` on: %s." % (
             "one run" if RUNS == 1 else "%d runs" % RUNS, machine()),
         "Every comparison is a ratio of figures taken in the same run; each figure is the",
         "median over the rounds of every run with its range (lowest–highest) in brackets,",
         "so that a run of its own falls within it.", ""]

# The frame reader's and the sparse frames' sections come from their own
# modules.
import reader_section  # noqa: E402 (after the page's head, as they fill it)
import sparse_frames  # noqa: E402
# The reader's section takes each run's own results where there are several.
run_dirs = sorted(glob.glob(os.path.join(results, "run-*"))) or [results]
lines += list(reader_section.section(*run_dirs)) + [""]
lines += list(sparse_frames.section(results)) + [""]

tick = {k: values("veltrano", k) for k in rows["veltrano"][0]}
whole_x = ratios("whole_tick_us", "xlib")
lines += ["## Three programs drawing the same animation", "",
          "Veltrano beside two programs of our own that draw the same window and the same",
          "animation, each in its plainest form: `bench/qt_window.cpp`, a Qt Widgets program",
          "(menu bar, a `QImage` drawn with `QPainter`, `update()` of the changed box), and",
          "`bench/xlib_window.c`, a bare Xlib program (no toolkit, a window the size of",
          "veltrano's client area, %d × %d, its pixels in MIT-SHM memory, one put a tick)."
          % tuple(program["client_size"]),
          "Each tick of each program: fill 120 × 100 pixels, draw a 100 × 100 frame, draw",
          "the 2-pixel ramp line, present the changed box. Under Xvfb with openbox, %d rounds;"
          % rounds,
          "in each round the three run one after another, each round starting with the next",
          "one. Start-up times come from a preloaded probe (`bench/present_probe.c`) that",
          "notes when a program maps its window and hands pixels to the X server; CPU time",
          "from `/proc/PID/task/*/schedstat`, wake-ups from the threads' voluntary context",
          "switches.", "",
          "### A tick, as the program really runs it", "",
          "The animation at its real 10 Hz, %d ticks in each round's window, sampled half-way"
          % rows["veltrano"][0]["ticks_in_window"],
          "between two ticks: everything a tick costs, through presentation, with the caches",
          "as cold as 100 ms of other work leaves them. *Whole tick* is the program's CPU time",
          "plus the X server's.", "",
          "| per tick | " + " | ".join(LABELS[n] for n in NAMES) + " |",
          "|---|---:|---:|---:|"]
for label, key, digits in [("program's CPU, µs", "program_us_per_tick", 0),
                           ("X server's CPU, µs", "server_us_per_tick", 0),
                           ("whole tick, µs", "whole_tick_us", 0),
                           ("wake-ups of the program", "wakeups_per_tick", 2),
                           ("pixels presented", "pixels_presented_per_tick", 0),
                           ("requests that present pixels", "puts_per_tick", 2)]:
    lines.append("| %s | %s |" % (label, " | ".join(figure(values(n, key), digits) for n in NAMES)))
lines += ["", "| ratio, round by round | veltrano ÷ bare Xlib | veltrano ÷ plain Qt |",
          "|---|---:|---:|"]
for label, key in [("program's CPU", "program_us_per_tick"),
                   ("X server's CPU", "server_us_per_tick"), ("whole tick", "whole_tick_us")]:
    lines.append("| %s | %s | %s |" % (label, ratio(ratios(key, "xlib")), ratio(ratios(key, "qt"))))
own_x = ratios("program_us_per_tick", "xlib")
lines += ["", "Goals: the program's own CPU ≤ 1.1× the bare Xlib program's — %s; the whole"
          % verdict(median(own_x), 1.1, "%.2f×, %.2f× in the worst round" % (median(own_x),
                                                                             max(own_x))),
          "tick ≤ 1.05× — %s; at most 2 wake-ups a tick — %s."
          % (verdict(median(whole_x), 1.05,
                     "%.2f×, %.2f× in the worst round" % (median(whole_x), max(whole_x))),
             verdict(max(tick["wakeups_per_tick"]), 2.0,
                     "%.2f at most" % max(tick["wakeups_per_tick"]))),
          "Veltrano and both programs of ours are built alike: the release build's `-O3`,",
          "with the same hardening flags, C and C++ alike.", ""]

try:
    alone = next(b for b in load("tick.json")["benchmarks"] if b.get("aggregate_name") == "median")
except (OSError, StopIteration, ValueError):
    alone = None
if alone is not None:
    share = alone["real_time"] / median(tick["program_us_per_tick"]) * 100
    lines += ["Of veltrano's own CPU time in a tick, its drawing code (the wipe, the frame copy,",
              "the ramp's changed pieces, the changed boxes noted) is %.1f µs, about %.0f %%:"
              % (alone["real_time"], share),
              "`bench/tick_bench.cpp` times it in a hot loop in memory, with no presentation,",
              "which is why that figure is no tick's cost. The rest is the timer's wake-up,",
              "the event loop and the put to the server: the bare Xlib program pays the same.",
              ""]

lines += ["### Start-up and memory", "",
          "From starting the process to the window being mapped, and to its first whole",
          "paint: each X window it mapped (veltrano's client area is one of its own) handed",
          "pixels, its six frames read by then. Over %d more interleaved rounds of start-ups"
          % len(starts["veltrano"]),
          "alone, under openbox (other managers below). The CPU time a start took, counted",
          "1.5 s after the window appeared, and peak resident memory (`VmHWM`) at the end",
          "of the run, are from the rounds above.",
          "The plain Qt program reads its frames with `QImage`, as such a program would.",
          "",
          "| | " + " | ".join(LABELS[n] for n in NAMES) + " | veltrano ÷ plain Qt |",
          "|---|---:|---:|---:|---:|"]
for label, key in [("to the window mapped, ms", "start_to_map_ms"),
                   ("to the first whole paint, ms", "start_to_first_paint_ms"),
                   ("CPU time to start, settled, ms", "start_cpu_ms"),
                   ("peak memory, KiB", "peak_memory_kib")]:
    digits = 0 if key == "peak_memory_kib" else 1
    figures = " | ".join(figure(values(n, key), digits) for n in NAMES)
    lines.append("| %s | %s | %s |" % (label, figures, ratio(ratios(key, "qt"))))
paint, memory = ratios("start_to_first_paint_ms", "qt"), ratios("peak_memory_kib", "qt")
fastest = [min(values(n, "start_to_first_paint_ms")) for n in ("veltrano", "qt")]
lines += ["", "The least disturbed start of each, the fastest of its rounds, to the first whole",
          "paint: veltrano %.1f ms, the plain Qt program %.1f ms, %.2f×." % (
              fastest[0], fastest[1], fastest[0] / fastest[1]),
          "", "Goal: peak memory ≤ 1.05× the plain Qt program's — %s."
          % verdict(median(memory), 1.05, "%.3f×" % median(memory)),
          "The bare Xlib program starts in a fraction of either: no toolkit to load, no fonts,",
          "no menu bar.", ""]

# Start-up under each window manager, each in an X server of its own.
MANAGER_LABELS = {"none": "no window manager", "openbox": "openbox",
                  "fluxbox": "fluxbox (lists the frame request, never answers)",
                  "mutter-xwayland": "mutter (GNOME's Wayland session, on its Xwayland)"}
STARTUP_GOALS = {"none": 0.9, "openbox": 0.9}
by_manager = program.get("startup_by_manager", {})
if by_manager:
    lines += ["#### Start-up under each window manager", "",
              "Start-ups alone, %d interleaved rounds under each (in an X server of its own,"
              % len(next(iter(by_manager.values()))["veltrano"]),
              "each program started once first, not counted), to the first whole paint; the",
              "ratio is taken round by round. Every program gets the same D-Bus session bus,",
              "as on a desktop.", "",
              "| window manager | veltrano, ms | plain Qt Widgets, ms | bare Xlib, ms "
              "| veltrano ÷ plain Qt | goal |", "|---|---:|---:|---:|---:|---|"]
    missed, slower = [], []
    for name, table_ in by_manager.items():
        def paints(n):
            return [r["start_to_first_paint_ms"] for r in table_[n]]
        r = [a / b for a, b in zip(paints("veltrano"), paints("qt")) if b]
        limit = STARTUP_GOALS.get(name, 1.0)
        if median(r) > limit:
            missed.append("%s %.2f×" % (name, median(r)))
        if median(r) > 1.0:
            slower.append("%s %.2f×" % (name, median(r)))
        met = "met" if median(r) <= limit else "**not met**"
        lines.append("| %s | %s | %s | %s | %s | ≤ %.1f×: %s |" % (
            MANAGER_LABELS.get(name, name), figure(paints("veltrano")), figure(paints("qt")),
            figure(paints("xlib")), ratio(r), limit, met))
    lines += ["", "Where the goal is not met: %s. Where veltrano is slower than the plain Qt "
              "program at start-up: %s." % (", ".join(missed) if missed else "nowhere",
                                            ", ".join(slower) if slower else "nowhere"), ""]

lines += ["What veltrano does at start-up beyond the plain Qt program: it sets its window",
          "icon and has the toolkit make one more X window, its client area's own, whose",
          "pixel format it asks the server for (one round trip) before it attaches the",
          "surface's shared memory (one more); where a window manager runs, it asks the",
          "manager for the frame's extents before it maps the window, and waits for the",
          "answer, at most 10 ms (the fluxbox row). What it no longer does: it reads its",
          "frames and its",
          "window icon with its own reader (the plain Qt program's `QImage` asks every",
          "image format plugin first, and for a name without a suffix the MIME database",
          "too); and the connection with which it first checks that the X server answers",
          "stays open until the toolkit has its own (closed first, it could be the",
          "server's last client, and the server would reset itself before it answered the",
          "toolkit: 20 ms and more with no window manager). What it does ahead, on a",
          "thread of its own from the moment its application object exists, while the main",
          "thread makes the window: it fills the toolkit's font database, reading the font",
          "configuration (fontconfig's files and caches) with it, and loads the image",
          "format plugins that the menu bar's extension arrow asks, work the plain Qt",
          "program does on its main thread as its menu bar is made. Both",
          "programs still ask the session bus for a global menu as their menu bar is made",
          "and set up the accessibility bridge on it as their window is shown."]
lines += ["",
          "### Idle, and the length of a run", "",
          "| | " + " | ".join(LABELS[n] for n in NAMES) + " |", "|---|---:|---:|---:|"]
for label, key, digits in [("CPU while idle, ms/s", "idle_cpu_ms_per_s", 2),
                           ("wake-ups while idle, /s", "idle_wakeups_per_s", 2),
                           ("ticks in a run", "ticks_seen", 0),
                           ("length of a run, ms", "run_ms", 1),
                           ("its distance from ticks × 100 ms, ms", "run_error_ms", 1)]:
    lines.append("| %s | %s |" % (label, " | ".join(figure(values(n, key), digits) for n in NAMES)))
idle = max(tick["idle_wakeups_per_s"])
error = max(tick["run_error_ms"])
lines += ["", "Goals: no wake-up while idle — %s; a run within 5 ms of its nominal length — %s."
          % (verdict(idle, 0.0, "%.2f /s at most" % idle),
             verdict(error, 5.0, "%.1f ms at most, %d ticks" % (error, max(tick["ticks_seen"])))),
          ""]

# The same rows on other Debian suites (bench/run.sh with BENCH_SUITES),
# beside this machine's.
import suite_section  # noqa: E402
for path in sorted(glob.glob(os.path.join(results, "suite-*.json"))):
    lines += list(suite_section.section(program, path)) + [""]

wayland_path = os.path.join(results, "wayland.json")
if os.path.exists(wayland_path):
    import wayland_section  # noqa: E402
    x_peak = median(values("veltrano", "peak_memory_kib"))
    lines += list(wayland_section.section(load("wayland.json"), x_peak)) + [""]

lines += ["Reproduce with `bench/run.sh` (it installs what it needs, builds a release build",
          "in `build/bench`, runs every benchmark `BENCH_RUNS` times, 3 unless told, and",
          "rewrites this file). On a machine busy with other work the ranges widen; the",
          "ratios of one run still compare like with like."]
print("\n".join(lines))
