#!/usr/bin/env bash
# Configures and builds into build/ (or $CHIMLARK_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
extra=()
[[ "${CI:-}" == "true" ]] && extra+=(-DCHIMLARK_WERROR=ON)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${CHIMLARK_BUILD_TYPE:-RelWithDebInfo} "${extra[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
