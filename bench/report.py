#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the benchmark results of one run into docs/benchmarks.md: report.py RESULTS_DIR"""
import json
import os
import platform
import subprocess
import sys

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
    memory = ""
    with open("/proc/meminfo") as f:
        memory = "%.0f GiB" % (int(f.readline().split()[1]) / 1024 / 1024)
    return "%s, %d cores, %s, Linux %s" % (model, os.cpu_count(), memory, platform.release())


reader = {}
for b in load("reader.json")["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    _, who, kind = b["run_name"].split("/", 2)
    reader.setdefault(kind, {})[who] = b

lines = ["# Benchmarks", "",
         "Figures from one run of `bench/run.sh` (medians of 5 repetitions), on: %s." % machine(),
         "Every figure stands beside its peer from the same run.", "",
         "## The frame reader", "",
         "4096 × 4096 pictures the benchmark makes, and a shipped 100 × 100 frame, decoded",
         "from memory into the 32-bit rows the program draws from. *Qt* is `QImageReader`",
         "on the same bytes (converted to `Format_RGB32` where it gives another form);",
         "*copy* is the floor: as many bytes as the decoded picture, copied into freshly",
         "allocated memory. MB/s counts the file's bytes.", "",
         "| picture | ours ms | Qt ms | copy ms | ours MB/s | Qt ÷ ours | ours ÷ copy |",
         "|---|---:|---:|---:|---:|---:|---:|"]
for kind, row in reader.items():
    ours, qt, copy = row["ours"], row["qt"], row["copy"]
    scale = 1.0 if ours["time_unit"] == "ms" else 1e-3
    t = lambda b: b["real_time"] * scale
    lines.append("| %s | %.3f | %.3f | %.3f | %.0f | %.1f× | %.2f× |" % (
        kind, t(ours), t(qt), t(copy), ours["bytes_per_second"] / 1e6, t(qt) / t(ours),
        t(ours) / t(copy)))
lines += ["", "Large pictures are decoded into memory taken in huge pages where the system",
          "has them, so the reader pays fewer page faults than the plain copy does.", ""]

tick = next(b for b in load("tick.json")["benchmarks"] if b.get("aggregate_name") == "median")
lines += ["## One animation tick, in memory", "",
          "The real main window on Qt's offscreen platform, client area 471 × 311: the wipe,",
          "the frame copy, the ramp line and the rectangles handed to presentation.", "",
          "| time per tick | pixels handed to presentation per tick | most in one tick | client area |",
          "|---:|---:|---:|---:|",
          "| %.1f µs | %.0f | %.0f | %.0f |" % (tick["real_time"], tick["pixels/tick"],
                                            tick["most pixels"], tick["client pixels"]),
          "", "The line reports only the pieces of itself whose pixels changed, so a tick",
          "presents the 120 × 100 wipe, the 100 × 100 frame and a few short pieces of ramp.", ""]

program = load("program.json")
ours, floor = program["median"]["veltrano"], program["median"]["minimal"]
rows = [("start-up to the window mapped", "start_to_map_ms", "ms", "≤ 1.2×"),
        ("start-up to the first paint (frames loaded)", "start_to_first_paint_ms", "ms", "≤ 1.2×"),
        ("peak memory", "peak_memory_kib", "KiB", "≤ 1.2×"),
        ("CPU time while idle", "idle_cpu_ms_per_s", "ms/s", "none"),
        ("wake-ups while idle", "idle_wakeups_per_s", "/s", "none"),
        ("CPU time per animation tick", "cpu_us_per_tick", "µs", "≤ 1.25×"),
        ("pixels presented to X per tick", "pixels_presented_per_tick", "", ""),
        ("length of a full run", "run_ms", "ms", "within 5 ms of nominal"),
        ("its nominal length (ticks × 100 ms)", "nominal_run_ms", "ms", "")]
# The two programs' runs differ in ticks: their lengths are compared with
# their own nominal lengths, not with each other.
UNRATIOED = {"run_ms", "nominal_run_ms"}
lines += ["## The real program under Xvfb", "",
          "Beside a minimal Qt Widgets window of the same outer size with a menu bar and a",
          "10 Hz dirty-rectangle animation (`bench/minimal_window.cpp`, the floor of our",
          "toolkit), %d rounds interleaved, medians. Times come from a preloaded probe"
          % program["rounds"],
          "(`bench/present_probe.c`) that notes when a program maps its window and hands",
          "pixels to the X server; CPU time and wake-ups from `/proc`. Veltrano's run is at",
          "its real client width, %d ticks; the minimal window's is 44 ticks." % ours["ticks_seen"],
          "",
          "| figure | veltrano | minimal window | ratio | target |", "|---|---:|---:|---:|---|"]
for label, key, unit, target in rows:
    a, b = ours[key], floor[key]
    ratio = "%.2f×" % (a / b) if b else ("—" if a == 0 else "∞")
    if key in UNRATIOED:
        ratio = "—"
    lines.append("| %s | %.1f %s | %.1f %s | %s | %s |" % (label, a, unit, b, unit, ratio, target))
lines += ["", "A run lasts %.1f ms against its nominal %.0f ms: %.1f ms apart."
          % (ours["run_ms"], ours["nominal_run_ms"], abs(ours["run_ms"] - ours["nominal_run_ms"])),
          "", "Reproduce with `bench/run.sh` (it installs what it needs, builds a release build",
          "in `build/bench` and rewrites this file)."]
print("\n".join(lines))
