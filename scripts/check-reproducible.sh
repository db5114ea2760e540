#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the Debian package twice from this tree, in two folders of different names and depths,
# one after the other, under a different time zone, locale and umask, and fails unless the .deb
# files are the same bytes; diffoscope shows what differs where they are not.
# Usage: check-reproducible.sh [WORK_DIR]. DEB_BUILD_OPTIONS passes through (default nocheck:
# the tests build nothing that ships).
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
work=$(realpath -m "${1:-$(mktemp -d)}")
[[ $# -ge 1 ]] || trap 'rm -rf "$work"' EXIT
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-nocheck}
mkdir -p "$work"
first=$work/first
second=$work/second/a/much/deeper/folder
started=$SECONDS
(umask 022 && TZ=UTC LC_ALL=C.UTF-8 "$source_dir/scripts/build-package.sh" "$first" -b) >"$work/first.log" 2>&1 ||
    { tail -n 40 "$work/first.log"; echo "check-reproducible.sh: the first build failed" >&2; exit 1; }
(umask 002 && TZ=Asia/Tokyo LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 "$source_dir/scripts/build-package.sh" "$second" -b) \
    >"$work/second.log" 2>&1 ||
    { tail -n 40 "$work/second.log"; echo "check-reproducible.sh: the second build failed" >&2; exit 1; }
echo "two builds in $((SECONDS - started)) s"
status=0
for deb in "$first"/*.deb; do
    name=$(basename "$deb")
    if [[ ! -f "$second/$name" ]]; then
        echo "DIFFERENT: the second build made no $name"
        status=1
    elif cmp -s "$deb" "$second/$name"; then
        echo "identical: $name ($(sha256sum <"$deb" | cut -c1-16))"
    else
        echo "DIFFERENT: $name"
        status=1
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$deb" "$second/$name" | head -n 200 || true
        fi
    fi
done
exit $status
