# SPDX-License-Identifier: MIT
"""How the client area reaches the screen, in the real program under Xvfb
with openbox: uncovered parts show the drawing again, restoring from
minimised clears, growing keeps the drawing and shows the new part empty.

    presentation.py VELTRANO FRAMES_DIR [unittest arguments]
"""
import subprocess
import time
import unittest

import e2e  # takes VELTRANO and FRAMES_DIR from the command line
from e2e import SHOTS, WINDOW, DARK_RED


class Presentation(e2e.E2E):
    def client_pixels(self, shot, width, height):
        ox, oy = self.origin
        return [shot.at(ox + x, oy + y) for y in range(height) for x in range(width)]

    def start_with_rings(self):
        self.start_main_window()
        self.choose(0, 0)  # "Круг"
        self.origin = self.client_origin()
        x, y, w, h = self.geo
        return w, h - (self.origin[1] - y)  # the client area's size

    def test_uncovered_parts_show_the_drawing_again(self):
        width, height = self.start_with_rings()
        before = self.client_pixels(self.display.screenshot(), width, height)
        ox, oy = self.origin
        cover = subprocess.Popen(["xmessage", "-geometry", "200x160+%d+%d" % (ox + 10, oy + 10),
                                  "a window over the rings"], env=self.display.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.display.window("xmessage")
            time.sleep(0.5)
            covered = self.display.screenshot(SHOTS + "/covered.png")
            self.assertNotEqual(self.client_pixels(covered, width, height), before)
        finally:
            cover.kill()
            cover.wait()
        time.sleep(0.5)
        after = self.display.screenshot(SHOTS + "/uncovered.png")
        self.assertEqual(self.client_pixels(after, width, height), before)
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_restoring_from_minimised_clears(self):
        width, height = self.start_with_rings()
        self.display.run("xdotool", "windowminimize", "--sync", str(self.wid))
        time.sleep(0.3)
        self.display.run("wmctrl", "-i", "-a", str(self.wid))
        time.sleep(0.7)
        shot = self.display.screenshot(SHOTS + "/restored.png")
        pixels = self.client_pixels(shot, width, height)
        self.assertEqual(pixels.count(WINDOW), len(pixels), "only the window colour")
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)

    def test_growing_keeps_the_drawing_and_shows_the_new_part_empty(self):
        width, height = self.start_with_rings()
        before = self.client_pixels(self.display.screenshot(), width, height)
        self.display.run("xdotool", "windowsize", "--sync", str(self.wid), str(width + 120),
                         str(self.geo[3] + 80))
        time.sleep(0.7)
        shot = self.display.screenshot(SHOTS + "/grown.png")
        self.assertEqual(self.client_pixels(shot, width, height), before)
        ox, oy = self.origin
        self.assertEqual(shot.at(ox + 20, oy + 70), DARK_RED)
        for x, y in [(width + 5, 40), (width + 110, height + 70), (40, height + 5)]:
            self.assertEqual(shot.at(ox + x, oy + y), WINDOW, (x, y))
        self.choose(1)
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
