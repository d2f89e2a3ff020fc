#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Debian release and Qt version of this system, for the benchmark page.

    system.py            prints them
    system.py FILE.json  prints the JSON file with them added (key "system")
"""
import json
import subprocess
import sys


def describe():
    fields = {}
    with open("/etc/os-release") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            fields[key] = value.strip('"')
    name = fields.get("PRETTY_NAME", "this system")
    if fields.get("ID") == "debian":  # unstable has no version number
        name = "Debian " + fields.get("VERSION_ID", "unstable")
    qt = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "qt6-base-dev"],
                        capture_output=True, text=True).stdout.split("+")[0]
    return "%s, Qt %s" % (name, qt) if qt else name


if __name__ == "__main__":
    if len(sys.argv) > 1:
        with open(sys.argv[1]) as f:
            data = json.load(f)
        data["system"] = describe()
        print(json.dumps(data))
    else:
        print(describe())
