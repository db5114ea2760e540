#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the Debian source and binary packages from this tree as it stands (its files that git
# tracks or would track, so no build folder), with dpkg-buildpackage, into OUTPUT_DIR. The tree is
# copied to OUTPUT_DIR/chimlark32-VERSION first, so the checkout is left as it was, and the upstream
# tarball is made from it without debian/, the same bytes from the same files whenever it is made.
# Usage: build-package.sh OUTPUT_DIR [dpkg-buildpackage options...]
# DEB_BUILD_OPTIONS passes through (nocheck skips the tests; parallel=N, default CHIMLARK_JOBS).
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
output=$(realpath -m "$1")
shift
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree="$output/chimlark32-${version%-*}"
rm -rf "$tree"
mkdir -p "$tree"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
upstream=${version%-*}
epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
tar --sort=name --mtime="@$epoch" --clamp-mtime --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX \
    --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime \
    --exclude="chimlark32-$upstream/debian" -C "$output" -cf - "chimlark32-$upstream" |
    xz -6 -T1 >"$output/chimlark32_$upstream.orig.tar.xz"
options=${DEB_BUILD_OPTIONS:-}
[[ "$options" == *parallel=* ]] || options="$options parallel=${CHIMLARK_JOBS:-$(nproc)}"
export DEB_BUILD_OPTIONS=${options# }
cd "$tree"
dpkg-buildpackage -us -uc "$@"
