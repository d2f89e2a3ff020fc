#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds veltrano (release) and starts it with the shipped frames as its
# current directory. Where the session has no runtime folder (as root in a
# container), it gets one of its own for the run, mode 0700, as a login
# would make it: Qt warns without one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "veltrano: cannot open the display (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 1
fi

"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" --target veltrano -j "$(nproc)" >/dev/null
cd "$root/frames"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR="$(mktemp -d -t veltrano-runtime-XXXXXX)"
    export XDG_RUNTIME_DIR
    # Removed once the program, which takes this process's place and
    # signals, has ended; the watcher outlives Ctrl+C and a closed terminal.
    (
        trap '' HUP INT
        tail --pid=$$ -f /dev/null
        rm -rf "$XDG_RUNTIME_DIR"
    ) </dev/null >/dev/null 2>&1 &
fi
exec "$root/build/release/veltrano"
