#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the Debian package in a fresh Debian 12 chroot, as a build daemon would: debootstrap's
# buildd variant (build-essential and nothing else) from the archive that apt here uses, the
# source package's Build-Depends installed by apt from it and nothing more, so a missing one fails
# the build; then dpkg-buildpackage -us -uc, the upstream tests included (DEB_BUILD_OPTIONS passes
# through), and the package's autopkgtest against what it built, in the same chroot. Needs root.
# The build runs as root in the chroot; CHIMLARK_CHROOT_USER=builder builds as an unprivileged user
# instead, as sbuild does (the few upstream cases that only root can set up then skip). The
# results, the build log and the autopkgtest's go to OUTPUT_DIR; the chroot goes when the script
# ends, however it ends.
# Usage: build-in-chroot.sh OUTPUT_DIR
# Exits 77 when debootstrap cannot reach the archive, so that a caller can say the build was skipped.
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
output=$(realpath -m "$1")
suite=bookworm
[[ $(id -u) -eq 0 ]] || { echo "build-in-chroot.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "build-in-chroot.sh: debootstrap is not installed" >&2; exit 1; }

# The archive and the suites apt here reads for Debian 12, so the chroot gets the same packages.
mapfile -t archives < <(apt-cache policy | sed -n -E \
    "s#^ *[0-9]+ (https?://[^ ]+) ($suite(-updates|-security)?)/main [^ ]+ Packages\$#\\1 \\2#p" | sort -u)
mirror=
for line in "${archives[@]}"; do
    [[ "${line#* }" == "$suite" ]] && mirror=${line%% *}
done
[[ -n "$mirror" ]] || { echo "build-in-chroot.sh: apt here reads no Debian $suite archive" >&2; exit 77; }
if ! curl -fsS -o /dev/null --max-time 20 "$mirror/dists/$suite/Release" 2>/dev/null &&
    ! wget -q -O /dev/null --timeout=20 "$mirror/dists/$suite/Release" 2>/dev/null; then
    echo "build-in-chroot.sh: $mirror cannot be reached" >&2
    exit 77
fi

work=$(mktemp -d /var/tmp/chimlark32-chroot.XXXXXX)
chroot_dir=$work/root
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM
mkdir -p "$output"
log=$output/build-in-chroot.log
: >"$log"
echo "chroot: debootstrap --variant=buildd $suite from $mirror"
started=$SECONDS
debootstrap --variant=buildd "$suite" "$chroot_dir" "$mirror" >>"$log" 2>&1 ||
    { tail -n 30 "$log"; echo "build-in-chroot.sh: debootstrap failed" >&2; exit 1; }
echo "chroot: made in $((SECONDS - started)) s"

: >"$chroot_dir/etc/apt/sources.list"
for line in "${archives[@]}"; do
    echo "deb ${line%% *} ${line#* } main" >>"$chroot_dir/etc/apt/sources.list"
done
echo 'Acquire::Check-Valid-Until "false";' >"$chroot_dir/etc/apt/apt.conf.d/90chimlark32"
cp -L /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
for fs in proc:proc sysfs:sys devtmpfs:dev devpts:dev/pts tmpfs:dev/shm; do
    mkdir -p "$chroot_dir/${fs#*:}"
    mount -t "${fs%%:*}" "${fs%%:*}" "$chroot_dir/${fs#*:}"
    mounted+=("$chroot_dir/${fs#*:}")
done
in_chroot() {
    chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# The source package, made here from the tree as it stands.
"$source_dir/scripts/build-package.sh" "$work/source" -S -d >>"$log" 2>&1 ||
    { tail -n 30 "$log"; echo "build-in-chroot.sh: the source package could not be made" >&2; exit 1; }
mkdir -p "$chroot_dir/build"
cp "$work"/source/chimlark32_*.dsc "$work"/source/chimlark32_*.tar.* "$chroot_dir/build/"
dsc=$(basename "$work"/source/chimlark32_*.dsc)

in_chroot apt-get update -qq >>"$log" 2>&1
in_chroot apt-get dist-upgrade -y -qq >>"$log" 2>&1
started=$SECONDS
if ! in_chroot apt-get build-dep -y -qq --no-install-recommends "/build/$dsc" >>"$log" 2>&1; then
    tail -n 30 "$log"
    echo "build-in-chroot.sh: the Build-Depends could not be installed" >&2
    exit 1
fi
echo "chroot: Build-Depends installed in $((SECONDS - started)) s"
user=${CHIMLARK_CHROOT_USER:-root}
home=/root
if [[ "$user" != root ]]; then
    home=/home/$user
    in_chroot useradd --create-home --user-group "$user"
    in_chroot chown -R "$user:$user" /build
fi
options=${DEB_BUILD_OPTIONS:-}
[[ "$options" == *parallel=* ]] || options="$options parallel=${CHIMLARK_JOBS:-$(nproc)}"
started=$SECONDS
status=0
in_chroot runuser -u "$user" -- env HOME="$home" DEB_BUILD_OPTIONS="${options# }" sh -c \
    "cd /build && dpkg-source -x $dsc chimlark32 && cd chimlark32 && dpkg-buildpackage -us -uc" \
    >>"$log" 2>&1 || status=$?
echo "chroot: dpkg-buildpackage as $user took $((SECONDS - started)) s, status $status"
cp "$chroot_dir"/build/chimlark32_* "$chroot_dir"/build/chimlark32-dbgsym_* "$output/" 2>/dev/null || true
if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    echo "build-in-chroot.sh: the build failed (the whole log: $log)" >&2
    exit 1
fi
grep -h '^SKIP' "$log" | sort | uniq -c | sed 's/^/chroot: /' || true
changes=$(ls "$output"/chimlark32_*.changes)

# The autopkgtest, with its chroot runner: the package installed into this chroot from the build's
# results, its test dependencies from the archive, the tests of the unpacked source run in it.
command -v autopkgtest >/dev/null || { echo "build-in-chroot.sh: autopkgtest is not installed" >&2; exit 1; }
started=$SECONDS
status=0
autopkgtest --output-dir "$output/autopkgtest" "$changes" -- chroot "$chroot_dir" \
    >"$output/autopkgtest.log" 2>&1 || status=$?
echo "chroot: autopkgtest took $((SECONDS - started)) s, status $status"
grep -E '^[a-z-]+ +(PASS|FAIL|SKIP|FLAKY)' "$output/autopkgtest.log" | sed 's/^/chroot: /' || true
if [[ $status -ne 0 && $status -ne 2 ]]; then
    tail -n 60 "$output/autopkgtest.log"
    echo "build-in-chroot.sh: autopkgtest failed (status $status)" >&2
    exit 1
fi
echo "$changes"
