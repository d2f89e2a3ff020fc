# SPDX-License-Identifier: MIT
"""The Wayland section of the benchmark page, from wayland_bench.py's results."""
from statistics import median

NAMES = ("veltrano", "qt", "wayland")
LABELS = {"veltrano": "veltrano", "qt": "plain Qt Widgets", "wayland": "bare wl_shm"}


def figure(values, digits=1):
    f = "%%.%df" % digits
    return (f + " (" + f + "–" + f + ")") % (median(values), min(values), max(values))


def ratio(values):
    return "%.2f× (%.2f–%.2f)" % (median(values), min(values), max(values))


def verdict(value, limit, what):
    return ("met" if value <= limit else "**not met**") + ": %s" % what


def section(data, x_peak_kib):
    rows, starts = data["all"], data["startup"]

    def values(name, key, table=None):
        return [r[key] for r in (table or rows)[name]]

    def ratios(key, other, table=None):
        t = table or rows
        return [a[key] / b[key] for a, b in zip(t["veltrano"], t[other]) if b[key]]

    yield "## On Wayland"
    yield ""
    yield ("The same three kinds of program in %s headless with the pixman renderer (no GPU), "
           "%d rounds" % (data.get("weston", "weston"), data["rounds"]))
    yield "interleaved as above: veltrano, the plain Qt program (`bench/qt_window.cpp`, on Qt's"
    yield "Wayland platform as it comes, its EGL client-buffer integration included) and"
    yield ("`bench/wayland_window.c`, a bare Wayland client: a window of veltrano's client area's "
           "size, %d × %d," % tuple(data["client_size"]))
    yield "the picture in memory of its own, two `wl_shm` buffers in memfd memory, each tick the"
    yield "changed box copied into the buffer the compositor does not hold, `damage_buffer`"
    yield "and one commit. A headless compositor has no input: veltrano's roll is started through"
    yield "its real menu action and the Qt program's by a click sent to its drawing area, by a"
    yield "preloaded remote control (`tests/support/remote_control.cpp`) on a signal; the bare"
    yield "client starts on the signal itself. What each client commits is noted by a preloaded"
    yield "probe (`bench/wayland_probe.c`); *compositor* is weston's CPU time, *whole tick* the"
    yield "program's plus the compositor's. Wake-ups are each thread's voluntary context switches."
    yield ""
    yield "| per tick | " + " | ".join(LABELS[n] for n in NAMES) + " |"
    yield "|---|---:|---:|---:|"
    for label, key, digits in [("program's CPU, µs", "program_us_per_tick", 0),
                               ("compositor's CPU, µs", "compositor_us_per_tick", 0),
                               ("whole tick, µs", "whole_tick_us", 0),
                               ("wake-ups of the program", "wakeups_per_tick", 2),
                               ("pixels damaged", "pixels_damaged_per_tick", 0),
                               ("commits with a buffer", "commits_per_tick", 2)]:
        yield "| %s | %s |" % (label, " | ".join(figure(values(n, key), digits) for n in NAMES))
    threads = []
    for n in NAMES:
        for r in rows[n]:
            for t in r["wakeups_by_thread"]:
                if t not in threads:
                    threads.append(t)
    for t in threads:
        cells = []
        for n in NAMES:
            v = [r["wakeups_by_thread"].get(t) for r in rows[n]]
            cells.append(figure([x for x in v if x is not None], 2) if any(x is not None for x in v)
                         else "—")
        if all(c == "—" or c.startswith("0.00 (0.00–0.00)") for c in cells):
            continue
        yield "| wake-ups, thread `%s` | %s |" % (t, " | ".join(cells))
    yield ""
    yield "| ratio, round by round | veltrano ÷ bare wl_shm | veltrano ÷ plain Qt |"
    yield "|---|---:|---:|"
    for label, key in [("program's CPU", "program_us_per_tick"),
                       ("compositor's CPU", "compositor_us_per_tick"),
                       ("whole tick", "whole_tick_us"), ("wake-ups", "wakeups_per_tick")]:
        yield "| %s | %s | %s |" % (label, ratio(ratios(key, "wayland")), ratio(ratios(key, "qt")))
    yield ""
    yield "### Start-up, memory and the GL stack on Wayland"
    yield ""
    yield ("To the first whole frame (the window and every subsurface of it committed with a "
           "buffer) over %d more" % data["startup_rounds"])
    yield "interleaved rounds of start-ups alone; the CPU time a start took and peak memory"
    yield "from the rounds above."
    yield ""
    yield "| | " + " | ".join(LABELS[n] for n in NAMES) + " | veltrano ÷ plain Qt |"
    yield "|---|---:|---:|---:|---:|"
    yield "| to the first whole frame, ms | %s | %s |" % (
        " | ".join(figure(values(n, "start_to_first_frame_ms", starts)) for n in NAMES),
        ratio(ratios("start_to_first_frame_ms", "qt", starts)))
    for label, key, digits in [("CPU time to start, settled, ms", "start_cpu_ms", 1),
                               ("peak memory, KiB", "peak_memory_kib", 0),
                               ("CPU while idle, ms/s", "idle_cpu_ms_per_s", 2),
                               ("wake-ups while idle, /s", "idle_wakeups_per_s", 2)]:
        cells = " | ".join(figure(values(n, key), digits) for n in NAMES)
        yield "| %s | %s | %s |" % (label, cells,
                                    ratio(ratios(key, "qt")) if "idle" not in key else "—")
    yield "| EGL vendor library, Mesa or LLVM loaded | %s | — |" % " | ".join(
        "yes" if any(r["gl_stack_loaded"] for r in rows[n]) else "no" for n in NAMES)
    whole = ratios("whole_tick_us", "wayland")
    wake = values("veltrano", "wakeups_per_tick")
    peak = median(values("veltrano", "peak_memory_kib")) / x_peak_kib
    start = ratios("start_to_first_frame_ms", "qt", starts)
    yield ""
    yield ("Goals: whole tick ≤ 1.5× the bare wl_shm client's — %s; at most 3 wake-ups a tick — "
           "%s; peak memory ≤ 1.1× veltrano's own on X — %s; start-up to the first whole frame "
           "≤ 0.6× the plain Qt program's — %s." % (
               verdict(median(whole), 1.5, "%.2f×, %.2f× in the worst round" % (median(whole),
                                                                                max(whole))),
               verdict(median(wake), 3.0,
                       "%.2f (%.2f–%.2f)" % (median(wake), min(wake), max(wake))),
               verdict(peak, 1.1, "%.2f× (%.0f KiB on X)" % (peak, x_peak_kib)),
               verdict(median(start), 0.6, "%.2f× (median of the rounds' ratios)" % median(start))))
