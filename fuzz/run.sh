#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the fuzz targets with clang and runs each for a bounded time (FUZZ_SECONDS, 30 by default)
# over the generated WAVE corpus, and over ../shared/corpus (or $CHIMLARK_CORPUS) when it is there.
# Fails when a target crashes, leaks, trips a sanitizer or overruns the decode budget.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
cmake -S fuzz -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" -j"${CHIMLARK_JOBS:-$(nproc)}"

seeds="$build_dir/seeds"
"$build_dir/chimlark-wavecorpus" "$seeds"
inputs=("$seeds/valid" "$seeds/damaged" "$seeds/unsupported")
shared=${CHIMLARK_CORPUS:-../shared/corpus}
if [[ -d "$shared" ]]; then
    inputs+=("$shared")
else
    echo "fuzz: no shared corpus at $shared; the generated corpus only"
fi

status=0
for target in decoderfuzz headerfuzz; do
    # New inputs go to a folder of their own, so the seeds stay as generated.
    found="$build_dir/found-$target"
    mkdir -p "$found"
    echo "fuzz: $target for ${seconds} s"
    if ! "$build_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build_dir/$target-" "$found" "${inputs[@]}" \
        >"$build_dir/$target.log" 2>&1; then
        tail -n 60 "$build_dir/$target.log"
        echo "fuzz: $target failed; its input is in $build_dir/$target-*"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$build_dir/$target.log" || true
    fi
done
exit $status
