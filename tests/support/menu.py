# SPDX-License-Identifier: MIT
"""The main window's menu from its one table, menu.txt beside this file."""
import os

MENU_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu.txt")


def menu():
    """[(caption, [drop-down captions])] of the menu bar, in order."""
    items = []
    with open(MENU_TABLE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("  "):
                items[-1][1].append(line[2:])
            else:
                items.append((line, []))
    return items
