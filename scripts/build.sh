#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Configures and builds into build/ (or $CHIMLARK_BUILD_DIR), with $CHIMLARK_JOBS jobs (default: one
# a core): everything, or only the targets named in $CHIMLARK_TARGETS (separated by spaces).
# Warnings are errors with CHIMLARK_WERROR=ON (or CI=true).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
extra=()
[[ "${CHIMLARK_WERROR:-}" == "ON" || "${CI:-}" == "true" ]] && extra+=(-DCHIMLARK_WERROR=ON)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${CHIMLARK_BUILD_TYPE:-RelWithDebInfo} "${extra[@]}" "$@" >/dev/null
targets=()
for target in ${CHIMLARK_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" -j"${CHIMLARK_JOBS:-$(nproc)}" "${targets[@]}"
