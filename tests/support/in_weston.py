#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command in a Wayland compositor of its own (weston headless, pixman),
with WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland set, and exits with the
command's status: in_weston.py COMMAND [ARGS]"""
import subprocess
import sys

from needs import require
from weston import WESTON_TOOLS, Compositor

require(*WESTON_TOOLS)

if len(sys.argv) < 2:
    sys.exit(__doc__)
compositor = Compositor()
try:
    status = subprocess.run(sys.argv[1:], env=compositor.env).returncode
finally:
    compositor.close()
sys.exit(status)
