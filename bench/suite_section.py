# SPDX-License-Identifier: MIT
"""The benchmark page's section for another Debian suite: its start-up, tick
and memory rows (bench/suite_rows.sh, in its chroot) beside this machine's.
The ratios compare veltrano with the plain Qt program built against the same
Qt, so that they say whether a newer Qt moved veltrano against it."""
import json
import os
from statistics import median

import system

STARTUP_KEYS = ("start_to_map_ms", "start_to_first_paint_ms")
ROWS = [("program's CPU per tick, µs", "program_us_per_tick", 0),
        ("whole tick, µs", "whole_tick_us", 0),
        ("to the first whole paint, ms", "start_to_first_paint_ms", 1),
        ("peak memory, KiB", "peak_memory_kib", 0)]


def figure(values, digits):
    f = "%%.%df" % digits
    return (f + " (" + f + "–" + f + ")") % (median(values), min(values), max(values))


def ratio(values):
    return "%.2f× (%.2f–%.2f)" % (median(values), min(values), max(values))


def values(results, name, key):
    rounds = (results.get("startup") or results["all"]) if key in STARTUP_KEYS else results["all"]
    return [r[key] for r in rounds[name]]


def ratios(results, key):
    """Veltrano's figure over the plain Qt program's, round by round."""
    return [a / b for a, b in zip(values(results, "veltrano", key), values(results, "qt", key))
            if b]


def section(here_results, path):
    with open(path) as f:
        there_results = json.load(f)
    here = system.describe()
    there = there_results.get("system", os.path.basename(path))
    yield "### %s beside %s" % (there, here)
    yield ""
    yield "The rows above, run in a chroot of %s on the same machine (`BENCH_SUITES`)," % there
    yield "%d rounds there: veltrano and the plain Qt program, each built against that suite's" \
        % len(there_results["all"]["veltrano"])
    yield "Qt."
    yield ""
    yield "| | veltrano, %s | veltrano, %s | ÷ plain Qt, %s | ÷ plain Qt, %s |" % (
        here, there, here, there)
    yield "|---|---:|---:|---:|---:|"
    moved = []
    for label, key, digits in ROWS:
        mine, theirs = ratios(here_results, key), ratios(there_results, key)
        yield "| %s | %s | %s | %s | %s |" % (
            label, figure(values(here_results, "veltrano", key), digits),
            figure(values(there_results, "veltrano", key), digits), ratio(mine), ratio(theirs))
        if median(theirs) > median(mine) * 1.05:
            moved.append("%s (%.2f× to %.2f×)" % (label, median(mine), median(theirs)))
    yield ""
    yield "Where the newer Qt moved a ratio against veltrano by more than 5 %%: %s." % (
        "; ".join(moved) if moved else "nowhere")
