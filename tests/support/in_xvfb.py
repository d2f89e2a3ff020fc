#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command in an X server of its own (Xvfb with openbox), with DISPLAY
set to it, and exits with the command's status: in_xvfb.py COMMAND [ARGS]"""
import subprocess
import sys

from needs import require
from xdriver import X_TOOLS, Display

require(*X_TOOLS)

if len(sys.argv) < 2:
    sys.exit(__doc__)
display = Display()
try:
    status = subprocess.run(sys.argv[1:], env=display.env).returncode
finally:
    display.close()
sys.exit(status)
