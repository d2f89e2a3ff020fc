#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages veltrano needs to build (and with --test, to
# test), skipping those already there. Uses sudo when not run as root.
# Works on Debian 12, 13 and unstable: where a name differs between them it
# is chosen from what the suite has (installed, or else apt's candidate),
# not from a table of releases.
set -euo pipefail

sudo=()
[[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
apt_env=(env DEBIAN_FRONTEND=noninteractive)
# Unstable's Release file may be past its Valid-Until date; apt would then
# refuse every list.
apt_opts=()
if grep -qs -E '^(Suites|Suite):.*\b(sid|unstable)\b|^deb .* (sid|unstable) ' \
    /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null; then
    apt_opts=(-o Acquire::Check-Valid-Until=false)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# apt's lists are read only when a name has to be looked up; before the
# first update they may be empty.
updated=0
update() {
    ((updated)) && return 0
    "${sudo[@]}" "${apt_env[@]}" apt-get "${apt_opts[@]}" update -qq
    updated=1
}
candidate() {
    local version
    version="$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ {print $2}')"
    [[ "$version" == "(none)" ]] && version=""
    printf '%s' "$version"
}
# The version of package $1 that is installed, or else the one apt would
# install (updating the lists once when apt knows none).
version_of() {
    local version=""
    installed "$1" && version="$(dpkg-query -W -f='${Version}' "$1")"
    [[ -z "$version" ]] && version="$(candidate "$1")"
    if [[ -z "$version" ]] && ((!updated)); then
        update
        version="$(candidate "$1")"
    fi
    printf '%s' "$version"
}
available() { installed "$1" || [[ -n "$(version_of "$1")" ]]; }

packages=(build-essential cmake g++ make pkg-config qt6-base-dev qt6-base-private-dev libxcb1-dev
          libxcb-shm0-dev libwayland-dev libwayland-bin wayland-protocols fonts-dejavu-core groff-base)
# Qt 6.8 on reports a Wayland window's tiled edges, through its private
# Wayland client module: with the Qt the suite has, as the package's
# Build-Depends say (Debian 12's Qt 6.4 has no such package).
qt_version="$(version_of qt6-base-private-dev)"
if [[ -n "$qt_version" ]] && dpkg --compare-versions "$qt_version" ge 6.8; then
    packages+=(qt6-wayland-private-dev)
fi
if [[ "${1:-}" == "--test" ]]; then
    packages+=(libgtest-dev libbenchmark-dev python3 clang dpkg-dev
               desktop-file-utils appstream xvfb xauth openbox xdotool x11-utils wmctrl
               imagemagick lintian man-db qt6-gtk-platformtheme libx11-dev libxext-dev debhelper
               git dbus dbus-x11 mutter kwin-x11 kwin-style-breeze metacity xfwm4 x11-xserver-utils weston
               xwayland clang-format clang-tidy flake8 shellcheck
               qt6-wayland fluxbox fvwm3 twm kwin-wayland libglib2.0-bin)
    # The sanitizers' and the fuzzer's runtime goes with the clang the suite
    # has: clang 1:19.0-63 takes libclang-rt-19-dev.
    clang_version="$(version_of clang)"
    clang_major="${clang_version#*:}"
    clang_major="${clang_major%%[.-]*}"
    if [[ ! "$clang_major" =~ ^[0-9]+$ ]]; then
        echo "deps.sh: apt knows no clang package (version '${clang_version}')" >&2
        exit 1
    fi
    packages+=("libclang-rt-${clang_major}-dev")
    # The older AppStream checker is gone from newer suites; the tests use it
    # where it is there.
    available appstream-util && packages+=(appstream-util)
fi

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
update
"${sudo[@]}" "${apt_env[@]}" apt-get "${apt_opts[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
