#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in a clean chroot of a Debian suite, with this clone's
# files, as a normal user:
#   tools/in_suite.sh [--root] [--net] SUITE COMMAND...
# SUITE is bookworm, trixie or sid (any suite the mirror serves). COMMAND is
# run by bash in /home/builder/veltrano, a copy of the clone's files (those
# git tracks or would track), as the user builder, or as root with --root.
# Without --net it runs in network, IPC and process namespaces of its own,
# so that its display servers' abstract sockets and its processes meet no
# one else's; with --net it reaches the mirror (apt).
#
# The suite's chroot is made once with mmdebstrap from the Debian mirror
# (VELTRANO_MIRROR, http://deb.debian.org/debian by default), with every
# package tools/deps.sh --test installs, and kept in the cache folder
# (VELTRANO_CHROOTS; /var/cache/veltrano/chroots as root, else
# ${XDG_CACHE_HOME:-~/.cache}/veltrano/chroots) for the next run. It is made
# again when tools/deps.sh has changed or it is older than
# VELTRANO_CHROOT_DAYS (7) days; built in a folder of its own and renamed
# into place. Every run works on an overlay of it, thrown away at the end:
# the kept chroot never changes.
# Needs root for the chroot and its mounts: a normal user's run goes
# through sudo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

as_root=0
net=0
while [[ "${1:-}" == --* ]]; do
    case "$1" in
        --root) as_root=1 ;;
        --net) net=1 ;;
        *) echo "in_suite.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if (($# < 2)); then
    echo "usage: tools/in_suite.sh [--root] [--net] SUITE COMMAND..." >&2
    exit 2
fi
suite="$1"
shift

if [[ -z "${VELTRANO_CHROOTS:-}" ]]; then
    if (($(id -u) == 0)); then
        VELTRANO_CHROOTS=/var/cache/veltrano/chroots
    else
        VELTRANO_CHROOTS="${XDG_CACHE_HOME:-$HOME/.cache}/veltrano/chroots"
    fi
fi
if (($(id -u) != 0)); then
    mkdir -p "$VELTRANO_CHROOTS"
    opts=()
    ((as_root)) && opts+=(--root)
    ((net)) && opts+=(--net)
    exec sudo env VELTRANO_CHROOTS="$VELTRANO_CHROOTS" \
        VELTRANO_MIRROR="${VELTRANO_MIRROR:-}" VELTRANO_CHROOT_DAYS="${VELTRANO_CHROOT_DAYS:-}" \
        "$0" "${opts[@]}" "$suite" "$@"
fi

mirror="${VELTRANO_MIRROR:-http://deb.debian.org/debian}"
days="${VELTRANO_CHROOT_DAYS:-7}"
cache="$VELTRANO_CHROOTS"
kept="$cache/$suite"
mkdir -p "$cache"

# Unstable's Release file may be past its Valid-Until date.
mm_opts=()
[[ "$suite" == sid || "$suite" == unstable ]] && mm_opts=(--aptopt='Acquire::Check-Valid-Until "false"')
# What the kept chroot was made from: when this changes, it is made again.
stamp="$(sha256sum "$root/tools/deps.sh" | cut -d' ' -f1) $suite $mirror"

fresh() {
    [[ -f "$kept/.veltrano-stamp" && "$(cat "$kept/.veltrano-stamp")" == "$stamp" ]] &&
        [[ -z "$(find "$kept/.veltrano-stamp" -mtime "+$((days - 1))")" ]]
}

# The mounts a chroot at $1 needs; recorded in mounted[] for the clean-up.
mounted=()
mount_system() {
    local at="$1" d
    for d in proc sys dev; do
        mount --rbind "/$d" "$at/$d"
        mount --make-rslave "$at/$d"
        mounted+=("$at/$d")
    done
    # Devices work in /tmp: tests make device nodes there.
    for d in tmp run dev/shm; do
        mount -t tmpfs -o mode=1777,nosuid "veltrano-$d" "$at/$d"
        mounted+=("$at/$d")
    done
    # The machine's lock folder: tests that change a setting of the whole
    # machine take their lock there, against runs on the host beside.
    if [[ -d /run/lock ]]; then
        mkdir -p "$at/run/lock"
        mount --bind /run/lock "$at/run/lock"
        mounted+=("$at/run/lock")
    fi
    cp -L /etc/resolv.conf "$at/etc/resolv.conf" 2>/dev/null || true
}
work=""
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
    [[ -n "$work" ]] && rm -rf --one-file-system "$work"
    work=""
}
trap cleanup EXIT
trap 'exit 130' INT TERM

make_chroot() {
    local started=$SECONDS
    # What a run that was killed while making it left (under the same lock).
    rm -rf --one-file-system "$cache/.new-$suite-"*
    work="$(mktemp -d "$cache/.new-$suite-XXXXXX")"
    chmod 0755 "$work"  # apt downloads as _apt
    echo "in_suite.sh: making the $suite chroot from $mirror (in $work)"
    if ! mmdebstrap --variant=minbase --include=ca-certificates,sudo "${mm_opts[@]}" "$suite" "$work/root" "$mirror" >"$work/mmdebstrap.log" 2>&1; then
        tail -n 30 "$work/mmdebstrap.log" >&2
        echo "FAILED: the $suite chroot could not be made from $mirror (see above)" >&2
        return 1
    fi
    mount_system "$work/root"
    install -m 0755 "$root/tools/deps.sh" "$work/root/usr/local/sbin/veltrano-deps"
    if ! chroot "$work/root" /usr/local/sbin/veltrano-deps --test; then
        echo "FAILED: tools/deps.sh --test did not install the $suite packages" >&2
        return 1
    fi
    chroot "$work/root" apt-get clean
    chroot "$work/root" useradd --create-home --shell /bin/bash builder
    cleanup_mounts_only
    printf '%s\n' "$stamp" >"$work/root/.veltrano-stamp"
    rm -rf "$kept.old"
    [[ -e "$kept" ]] && mv "$kept" "$kept.old"
    mv "$work/root" "$kept"
    rm -rf "$kept.old" "$work"
    work=""
    echo "in_suite.sh: the $suite chroot made in $((SECONDS - started)) s"
}
cleanup_mounts_only() {
    local keep="$work"
    work=""
    cleanup
    work="$keep"
}

# Made under an exclusive lock; used under a shared one, so that no run
# loses its chroot while another makes it again.
exec 9>"$cache/$suite.lock"
flock -s 9
if ! fresh; then
    flock -u 9
    flock -x 9
    fresh || make_chroot
    flock -u 9
    flock -s 9
fi

# The run's overlay of the kept chroot.
work="$(mktemp -d /var/tmp/veltrano-"$suite"-XXXXXX)"
mkdir "$work/upper" "$work/work" "$work/root"
mount -t overlay overlay -o "lowerdir=$kept,upperdir=$work/upper,workdir=$work/work" "$work/root"
mounted+=("$work/root")
at="$work/root"
mount_system "$at"
src="$at/home/builder/veltrano"
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$src"
chroot "$at" chown -R builder:builder /home/builder
uid="$(chroot "$at" id -u builder)"
install -d -m 0700 -o "$uid" -g "$uid" "$at/run/user/$uid"

user=(runuser -u builder --)
home=/home/builder
if ((as_root)); then
    user=()
    home=/root
fi
environment=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             HOME="$home" LANG=C.UTF-8 TERM="${TERM:-dumb}" SHELL=/bin/bash
             VELTRANO_REQUIRE_ALL="${VELTRANO_REQUIRE_ALL:-1}" CI="${CI:-}")
((as_root)) || environment+=(USER=builder LOGNAME=builder XDG_RUNTIME_DIR="/run/user/$uid")
inside=(chroot "$at" "${user[@]}" "${environment[@]}" bash -c 'cd /home/builder/veltrano && "$@"' bash "$@")
status=0
if ((net)); then
    "${inside[@]}" || status=$?
else
    unshare --net --ipc --pid --fork --kill-child --mount-proc="$at/proc" "${inside[@]}" || status=$?
fi
exit "$status"
