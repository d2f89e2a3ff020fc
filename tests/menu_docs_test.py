# SPDX-License-Identifier: MIT
"""The menu as the manual page and the README tell it is the menu table's
(tests/support/menu.txt), which the form tests hold to the program's own
menu bar: an item added, renamed or moved there fails here until both say
so too. menu_docs_test.py SOURCE_DIR"""
import os
import re
import sys
import unittest

from menu import MENU_TABLE, menu

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()


def shown(caption):
    """A caption as the menu bar shows it: "&" only marks the access key."""
    return caption.replace("&", "")


def table():
    return [(shown(top), [shown(item) for item in items]) for top, items in menu()]


def commands(tree):
    """The menu's commands in order: each drop-down's items, and each item
    of the bar that opens none."""
    return [c for top, items in tree for c in (items or [top])]


def readme_menu(text):
    """The first list of the README's menu section as [(caption, [drop-down
    captions])]: its bullets "- **Caption**", a drop-down's items indented
    under theirs; the list ends at its first blank line."""
    section = re.search(r"^## The menu\n.*?(^- .*?)(?:\n\n|\Z)", text, re.M | re.S)
    if not section:
        return None
    tree = []
    for indent, caption in re.findall(r"^( *)- \*\*(.+?)\*\*", section[1], re.M):
        if indent and tree:
            tree[-1][1].append(caption)
        else:
            tree.append((caption, []))
    return tree


def man_description(text):
    """The DESCRIPTION section of a manual page's source."""
    section = re.search(r"^\.SH DESCRIPTION\n(.*?)(?=^\.SH )", text, re.M | re.S)
    return section[1] if section else ""


def man_commands(description):
    """The tagged paragraphs' tags (".TP" then ".B Caption"), in order."""
    return [tag.strip().strip('"')
            for tag in re.findall(r"^\.TP\n\.B (.+)$", description, re.M)]


class MenuDocs(unittest.TestCase):
    def read(self, *path):
        with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
            return f.read()

    def test_readme_lists_the_menu(self):
        self.assertEqual(readme_menu(self.read("README.md")), table(),
                         "README.md's \"The menu\" against the menu table %s" % MENU_TABLE)

    def test_manual_page_lists_the_menu(self):
        description = man_description(self.read("man", "veltrano.1.in"))
        self.assertEqual(man_commands(description), commands(table()),
                         "veltrano(1)'s DESCRIPTION against the menu table %s" % MENU_TABLE)
        for top, items in table():
            if items:
                self.assertIn("\\(dq%s\\(dq" % top, description,
                              "veltrano(1) names the drop-down %r" % top)


if __name__ == "__main__":
    unittest.main()
