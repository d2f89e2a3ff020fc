#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages veltrano needs to build (and with --test, to
# test), skipping those already there. Uses sudo when not run as root.
set -euo pipefail

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-private-dev libxcb1-dev libxcb-shm0-dev
          libwayland-dev fonts-dejavu-core groff-base)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(libgtest-dev libbenchmark-dev python3 clang libclang-rt-14-dev dpkg-dev
               desktop-file-utils appstream appstream-util xvfb xauth openbox xdotool x11-utils wmctrl
               imagemagick lintian man-db qt6-gtk-platformtheme libx11-dev libxext-dev debhelper
               git dbus dbus-x11 mutter kwin-x11 kwin-style-breeze metacity xfwm4 x11-xserver-utils weston
               xwayland clang-format clang-tidy flake8 shellcheck
               qt6-wayland wayland-protocols fluxbox fvwm3 twm kwin-wayland libglib2.0-bin)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
[[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
