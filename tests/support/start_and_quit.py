# SPDX-License-Identifier: MIT
"""An installed program started as its desktop entry starts it, in Xvfb:
no message box, and its quit command ends it with 0."""
import subprocess
import time

from xdriver import Display, choose


def starts_without_a_message(test, exe, cwd):
    """Starts `exe` in `cwd` in Xvfb: no message box, and it quits with 0."""
    display = Display()
    program = subprocess.Popen([exe], cwd=cwd, env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = display.window("  Veltrano")
        time.sleep(0.8)
        test.assertEqual(display.windows("veltrano"), [], "no message: the frames were found")
        choose(display, display.geometry(wid), 1)
        test.assertEqual(program.wait(10), 0)
    finally:
        if program.poll() is None:
            program.kill()
        display.close()
