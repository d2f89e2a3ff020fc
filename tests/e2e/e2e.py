"""The real program in a real X server with a window manager, driven with
the mouse and keyboard as a user would.

    e2e.py VELTRANO FRAMES_DIR [unittest arguments]

Each test starts its own Xvfb and openbox. Screenshots go to $E2E_SHOTS
(default: ./e2e-shots).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

EXE = os.path.abspath(sys.argv[1])
FRAMES = os.path.abspath(sys.argv[2])
del sys.argv[1:3]
SHOTS = os.path.abspath(os.environ.get("E2E_SHOTS", "e2e-shots"))
CAPTION = "  Veltrano"
SCREEN = (1024, 768)
WINDOW = (204, 204, 204)
DARK_RED = (153, 0, 0)
GREEN = (0, 170, 0)


def read_bmp24(path):
    """The pixels of a bottom-up 24-bit BMP, as rows of (r, g, b), top first."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * row
        rows.append([(data[base + 3 * x + 2], data[base + 3 * x + 1], data[base + 3 * x])
                     for x in range(width)])
    return rows


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.wait_for(lambda: "window id" in self.out("xprop", "-root",
                                                      "_NET_SUPPORTING_WM_CHECK"), 10)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait(10)

    def out(self, *cmd):
        return subprocess.run(cmd, env=self.env, capture_output=True, text=True).stdout

    def run(self, *cmd):
        subprocess.run(cmd, env=self.env, check=True, capture_output=True)

    @staticmethod
    def wait_for(condition, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("timed out")

    def windows(self, name):
        ids = self.out("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name).split()
        return [int(i) for i in ids]

    def window(self, name, seconds=10):
        return self.wait_for(lambda: (self.windows(name) or [None])[0], seconds)

    def geometry(self, wid):
        info = self.out("xwininfo", "-id", str(wid))
        field = lambda key: int(info.split(key)[1].split()[0])
        return (field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                field("Width:"), field("Height:"))

    def frame_extents(self, wid):
        text = self.out("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in text.split("=")[1].split(","))  # left, right, top, bottom

    def screenshot(self, save_as=None):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, check=True).stdout
        if save_as:
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(SHOTS, save_as)],
                           env=self.env, check=True)
        return Shot(raw)

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def key(self, *keys):
        self.run("xdotool", "key", *keys)
        time.sleep(0.3)


class Shot:
    def __init__(self, raw):
        self.raw = raw

    def at(self, x, y):
        i = 3 * (y * SCREEN[0] + x)
        return tuple(self.raw[i:i + 3])

    def where(self, colour, box):
        x0, y0, x1, y1 = box
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if self.at(x, y) == colour]


def clusters(values, gap):
    """Runs of values no more than `gap` apart, as (first, last)."""
    runs = []
    for v in sorted(set(values)):
        if runs and v - runs[-1][1] <= gap:
            runs[-1][1] = v
        else:
            runs.append([v, v])
    return [tuple(r) for r in runs]


class E2E(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.display.close()

    def start(self, cwd=FRAMES):
        self.program = subprocess.Popen([EXE], cwd=cwd, env=self.display.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_main_window(self, cwd=FRAMES):
        self.start(cwd)
        self.wid = self.display.window(CAPTION)
        self.display.wait_for(lambda: self.display.frame_extents(self.wid), 5)
        time.sleep(0.5)  # the outer size follows the frame once the manager tells it
        self.geo = self.display.geometry(self.wid)
        return self.wid

    def menu_bar_items(self):
        """Screen centres of the menu bar's items, from the dark pixels of their text."""
        x, y, w, _ = self.geo
        shot = self.display.screenshot()
        dark = [(px, py) for py in range(y, y + 24) for px in range(x, x + w)
                if max(shot.at(px, py)) < 110]
        self.assertTrue(dark, "no menu bar text")
        columns = clusters([p[0] for p in dark], 8)
        rows = [p[1] for p in dark]
        centre_y = (min(rows) + max(rows)) // 2
        return [((a + b) // 2, centre_y) for a, b in columns]

    def choose(self, top, item=None):
        items = self.menu_bar_items()
        self.display.click(*items[top])
        if item is None:
            return
        x, y = items[top]
        shot = self.display.screenshot()
        dark = [(px, py) for py in range(y + 8, y + 100) for px in range(x - 8, x + 120)
                if max(shot.at(px, py)) < 110]
        lines = clusters([p[1] for p in dark], 3)
        self.assertEqual(len(lines), 3, "the drop-down has three items")
        a, b = lines[item]
        self.display.click(x, (a + b) // 2)

    def wait_exit(self, seconds=10):
        return self.program.wait(seconds)

    def client_origin(self):
        """Where client (0, 0) is on the screen, from the rings' top-left at (20, 20)."""
        x, y, w, h = self.geo
        ring = self.display.screenshot().where(DARK_RED, (x, y, x + w, y + h))
        self.assertTrue(ring, "no rings")
        return min(p[0] for p in ring) - 20, min(p[1] for p in ring) - 20

    def test_starts_with_layout_and_quits(self):
        wid = self.start_main_window()
        left, right, top, bottom = self.display.frame_extents(wid)
        x, y, w, h = self.geo
        self.assertEqual((x - left, y - top, w + left + right, h + top + bottom),
                         (382, 177, 479, 355))
        self.assertIn('"veltrano"', self.display.out("xprop", "-id", str(wid), "WM_CLASS"))
        shot = self.display.screenshot("started.png")
        for px, py in [(x + 10, y + h - 10), (x + w // 2, y + h // 2), (x + w - 5, y + 40)]:
            self.assertEqual(shot.at(px, py), WINDOW)
        self.assertEqual(len(self.menu_bar_items()), 2)
        self.choose(1)  # "Выход"
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.display.windows(CAPTION), [])

    def test_draws_figures(self):
        self.start_main_window()
        self.choose(0, 0)  # "Круг"
        ox, oy = self.client_origin()
        x, y, w, h = self.geo
        self.assertEqual(ox, x)
        self.assertTrue(10 < oy - y < 40, "the client area begins below the menu bar")
        shot = self.display.screenshot("circle.png")
        self.assertEqual(shot.at(ox + 70, oy + 70), WINDOW)
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        self.assertEqual(shot.at(ox + 50, oy + 70), DARK_RED)
        self.choose(0, 1)  # "Показать Круг[1]"
        shot = self.display.screenshot("picture.png")
        frame = read_bmp24(os.path.join(FRAMES, "K0.bmp"))
        for fy, row in enumerate(frame):
            for fx, colour in enumerate(row):
                if shot.at(ox + 20 + fx, oy + 20 + fy) != colour:
                    self.fail("frame pixel %d,%d differs" % (fx, fy))
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_rolls_the_wheel(self):
        self.start_main_window()
        self.choose(0, 0)
        ox, oy = self.client_origin()
        _, _, width, height = self.geo
        self.choose(0, 2)  # "Крутить круг"
        started = time.monotonic()
        tyre = (38, 38, 42)
        lefts = []
        for i in range(3):
            time.sleep(1.0)
            shot = self.display.screenshot("rolling-%d.png" % i)
            wheel = shot.where(tyre, (ox, oy, ox + width, oy + height))
            self.assertTrue(wheel)
            lefts.append(min(p[0] for p in wheel))
        self.assertTrue(lefts[0] < lefts[1] < lefts[2], "the wheel moves right: %s" % lefts)
        ticks = max(1, (width - 125) // 8 + 1)
        time.sleep(max(0.0, ticks * 0.1 + 1.0 - (time.monotonic() - started)))
        shot = self.display.screenshot("rolled.png")
        roll_x, roll_y = 8 * ticks, 2 * ticks
        frame = read_bmp24(os.path.join(FRAMES, ["K0.bmp", "K15.bmp", "K30.bmp", "K45.bmp",
                                                 "K60.bmp", "K75.bmp"][ticks % 6]))
        left, top = 20 + roll_x, 202 - roll_y
        for fy in range(0, 80):  # above where the ramp crosses the frame
            for fx in range(0, min(100, width - left)):
                if shot.at(ox + left + fx, oy + top + fy) != frame[fy][fx]:
                    self.fail("last frame pixel %d,%d differs" % (fx, fy))
        self.assertEqual(shot.at(ox + left - 1, oy + top + 40), WINDOW)
        ramp_x = 300
        ramp_y = 320 - (ramp_x - 20) // 4
        near = shot.where(GREEN, (ox + ramp_x - 2, oy + ramp_y - 2, ox + ramp_x + 3, oy + ramp_y + 3))
        self.assertTrue(near, "the ramp is green")
        time.sleep(0.5)
        self.assertEqual(self.display.screenshot().raw, shot.raw, "the run has stopped")
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_closes_by_close_box_and_alt_f4(self):
        ways = {
            "close box": lambda: self.display.click(self.geo[0] + self.geo[2] - 11,
                                                    self.geo[1] - self.display.frame_extents(
                                                        self.wid)[2] // 2),
            "Alt+F4": lambda: self.display.key("alt+F4"),
            "task bar close": lambda: self.display.run("wmctrl", "-c", CAPTION),
        }
        for way, close in ways.items():
            with self.subTest(way):
                self.start_main_window()
                started = time.monotonic()
                close()
                self.assertEqual(self.wait_exit(), 0)
                self.assertLess(time.monotonic() - started, 5)

    def test_reports_missing_frames_first(self):
        empty = tempfile.mkdtemp()
        try:
            self.start(cwd=empty)
            box = self.display.window("veltrano")
            self.assertEqual(self.display.windows(CAPTION), [], "no main window before OK")
            time.sleep(0.3)
            self.display.screenshot("missing-frames.png")
            self.display.run("xdotool", "windowactivate", "--sync", str(box))
            self.display.key("Return")
            self.wid = self.display.window(CAPTION)
            time.sleep(0.5)
            self.geo = self.display.geometry(self.wid)
            self.assertEqual(len(self.menu_bar_items()), 2)
            self.choose(0, 1)  # the empty frame draws nothing, reports nothing
            self.assertEqual(self.display.windows("veltrano"), [])
            self.choose(1)
            self.assertEqual(self.wait_exit(), 0)
        finally:
            shutil.rmtree(empty)


if __name__ == "__main__":
    unittest.main()
