#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the copy benchmark and runs it on each kind of disk at hand, in a private mount namespace:
# the disk holding the work folder, a loop-mounted ext4, tmpfs, exFAT through FUSE (exfat-fuse) and
# XFS with reflink (xfsprogs, installed here if scripts/install-deps.sh has not). Needs root for the mounts; a disk that
# cannot be had is reported and skipped.
# Build directory: build/ or $CHIMLARK_BUILD_DIR. Arguments: the work folder (default /var/tmp),
# megabytes (2048), rounds (7: round to round a copy's time swings by a few percent here, more
# than the differences to be told apart).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${CHIMLARK_COPY_BENCH_NS:-}" ]]; then
    build_dir=${CHIMLARK_BUILD_DIR:-build}
    [[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" --target copy_bench -j"${CHIMLARK_JOBS:-$(nproc)}" >/dev/null
    if ! command -v mkfs.xfs >/dev/null && [[ $(id -u) == 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 xfsprogs >/dev/null 2>&1 ||
            echo "xfsprogs cannot be installed: no XFS"
    fi
    exec env CHIMLARK_COPY_BENCH_NS=1 CHIMLARK_BUILD_DIR="$build_dir" \
        unshare --mount --propagation private "$0" "$@"
fi

bench=$(realpath "${CHIMLARK_BUILD_DIR}/bench/copy_bench")
base=$(realpath "${1:-/var/tmp}")
megabytes=${2:-2048}
rounds=${3:-7}
size_mb=$((megabytes * 2 + 1024 + 1024))
scratch=$(mktemp -d "$base/copy-bench-disks-XXXXXX")
loops=()
mounts=()
cleanup() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[$i]}" 2>/dev/null || true; done
    for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

run() { QT_QPA_PLATFORM=offscreen "$bench" "$1" "$megabytes" "$rounds" "$2" 2>/dev/null || echo "[$2] the benchmark failed"; }

mkdir -p "$scratch/root"
run "$scratch/root" "root disk ($(findmnt -no FSTYPE -T "$scratch"))"

image() { truncate -s "${size_mb}M" "$scratch/$1.img" && mkdir -p "$scratch/$1"; }

if image ext4 && mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$scratch/ext4.img" && mount -o loop "$scratch/ext4.img" "$scratch/ext4"; then
    mounts+=("$scratch/ext4")
    run "$scratch/ext4" "loop ext4"
else
    echo "[loop ext4] skipped: cannot make or mount a loop ext4"
fi

mkdir -p "$scratch/tmpfs"
if mount -t tmpfs -o "size=${size_mb}M" tmpfs "$scratch/tmpfs"; then
    mounts+=("$scratch/tmpfs")
    run "$scratch/tmpfs" "tmpfs"
    umount "$scratch/tmpfs" && unset 'mounts[-1]'
else
    echo "[tmpfs] skipped: cannot mount tmpfs"
fi

if image exfat && mkfs.exfat "$scratch/exfat.img" >/dev/null && loop=$(losetup -f --show "$scratch/exfat.img"); then
    loops+=("$loop")
    if mount.exfat-fuse "$loop" "$scratch/exfat" >/dev/null 2>&1; then
        mounts+=("$scratch/exfat")
        run "$scratch/exfat" "exFAT (FUSE)"
    else
        echo "[exFAT (FUSE)] skipped: exfat-fuse cannot mount here"
    fi
else
    echo "[exFAT (FUSE)] skipped: cannot make an exFAT volume (exfatprogs) or a loop device"
fi

if command -v mkfs.xfs >/dev/null && image xfs && mkfs.xfs -q -f -m reflink=1 "$scratch/xfs.img" &&
    mount -o loop "$scratch/xfs.img" "$scratch/xfs"; then
    mounts+=("$scratch/xfs")
    run "$scratch/xfs" "XFS with reflink"
else
    echo "[XFS with reflink] skipped: no mkfs.xfs (xfsprogs) or cannot mount it"
fi
