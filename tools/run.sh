#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds veltrano (release) and starts it with the shipped frames as its
# current directory.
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
exec "$root/build/release/veltrano"
