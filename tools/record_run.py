#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Records a run of the rolling wheel from the real program as an animated GIF.

    PYTHONPATH=tests/support tools/record_run.py BUILD/veltrano docs/rolling.gif

Starts its own Xvfb and openbox, chooses "Круг" and then "Крутить круг" with
the mouse, and takes the window every 100 ms until the wheel has stopped.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from roll_model import ticks_to_stop
from xdriver import Display, choose

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ImageMagick 7's name first (Debian 13 on), then ImageMagick 6's.
CONVERT = next((c for c in ("magick", "convert-im6.q16") if shutil.which(c)), "convert")


def main(exe, out):
    display = Display()
    program = subprocess.Popen([os.path.abspath(exe)], cwd=os.path.join(root, "frames"),
                               env=display.env)
    try:
        wid = display.window("  Veltrano")
        display.wait_for(lambda: display.frame_extents(wid), 5)
        time.sleep(0.5)
        geometry = display.geometry(wid)
        left, right, top, bottom = display.frame_extents(wid)
        x, y, w, h = geometry
        crop = "%dx%d+%d+%d" % (w + left + right, h + top + bottom, x - left, y - top)
        choose(display, geometry, 0, 0)
        time.sleep(0.4)
        with tempfile.TemporaryDirectory() as work:
            shots = []
            choose(display, geometry, 0, 2)
            start = time.monotonic()
            ticks = ticks_to_stop(w)
            for i in range(ticks + 10):
                path = os.path.join(work, "%03d.png" % i)
                subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", path],
                               env=display.env, check=True)
                shots.append(path)
                time.sleep(max(0.0, start + (i + 1) * 0.1 - time.monotonic()))
            subprocess.run([CONVERT, "-delay", "10", "-loop", "0", *shots[:-1], "-delay", "200",
                            shots[-1], "-layers", "Optimize", out], check=True)
    finally:
        program.terminate()
        program.wait()
        display.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
