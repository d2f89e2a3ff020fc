#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package's own tests (debian/tests) as autopkgtest runs them on a clean
# testbed: a minimal Debian chroot of this machine's release with nothing but
# the package and the test dependencies debian/tests/control declares, so
# that a missing dependency fails here first. Twice, side by side: as root,
# and with --user (installed-programs as a normal user, device-nodes as
# root). A chroot and its mounts need root: a normal user is told so and
# nothing runs.
#
#   tools/testbed.sh [WORK_DIR]    (default build/testbed)
set -euo pipefail
if [ "$(id -u)" != 0 ] || [ "$(awk '{print $2, $3}' /proc/self/uid_map)" != "0 4294967295" ]; then
    echo "SKIPPED: the clean testbed is a chroot with mounts of its own, which needs root"
    exit 77
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mkdir -p "${1:-$root/build/testbed}" && cd "${1:-$root/build/testbed}" && pwd)"
mirror="${VELTRANO_MIRROR:-http://deb.debian.org/debian}"
release="$(sed -n "s/^VERSION_CODENAME=//p" /etc/os-release)"

# The package from the working tree's files (git's list, their contents now).
rm -rf "$work/source" "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo
mkdir -p "$work/source"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$work/source")
(cd "$work/source" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
    dpkg-buildpackage -us -uc -b >"$work/package.log" 2>&1) ||
    { tail -30 "$work/package.log"; exit 1; }
deb="$(ls "$work"/veltrano_*_"$(dpkg --print-architecture)".deb)"

# The minimal system, made once (the package lists are read anew in each run).
tarball="$work/$release-minbase.tar"
if [ ! -s "$tarball" ]; then
    rm -rf "$work/new.tar"
    mmdebstrap --quiet --variant=minbase "$release" "$work/new.tar" "$mirror"
    mv "$work/new.tar" "$tarball"
fi

# A testbed's mounts undone and its files gone.
remove() {
    umount -R "$1/proc" "$1/sys" "$1/dev" "$1/tmp" "$1/run" 2>/dev/null || true
    rm -rf --one-file-system "$1"
}
trap 'remove "$work/bed-root"; remove "$work/bed-user"' EXIT

# One autopkgtest run in a fresh chroot; $1 names it, the rest are its options.
run() (
    name="$1" bed="$work/bed-$1"
    shift
    remove "$bed"
    rm -rf "$work/out-$name"
    mkdir -p "$bed"
    trap 'remove "$bed"' EXIT
    tar -x -C "$bed" -f "$tarball"
    for m in proc sys dev; do
        mount --rbind "/$m" "$bed/$m"
        mount --make-rslave "$bed/$m"
    done
    mount -t tmpfs tmpfs "$bed/tmp"
    mount -t tmpfs tmpfs "$bed/run"
    chroot "$bed" useradd --create-home tester
    # 2: at least one test was skipped; anything else but 0 is a failure.
    autopkgtest --no-built-binaries -U "$@" "$deb" "$work/source/" -o "$work/out-$name" \
        -- chroot "$bed" >"$work/$name.log" 2>&1
)

status=0
run root &
as_root=$!
run user --user=tester &
as_user=$!
wait "$as_root" || status=1
wait "$as_user" || status=1
for name in root user; do
    echo "-- as $name:"
    cat "$work/out-$name/summary" 2>/dev/null || tail -30 "$work/$name.log"
    # What a test skipped shows with its reason (tests/support/needs.py).
    grep -ho "SKIPPED: .*" "$work/out-$name"/*-stderr 2>/dev/null || true
done
exit "$status"
