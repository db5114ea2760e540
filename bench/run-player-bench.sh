#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Every sound benchmark that judges the player, under a private PulseAudio and a private PipeWire,
# each with the null sink's monitor recorded at 200 ms (a desktop recorder, or none, leaves the
# server's cycle to the player's stream) and at 10 ms (which makes PipeWire's cycle short), on a
# private X server with a window manager. Each figure is printed beside its goal:
#   player_bench         heard length and silences, Escape, key to sound, under load, held key;
#   playback_cpu_bench   CPU and wake-ups a second while playing 24-bit stereo, against paplay;
#   heldkey_bench        heard end to the call's return, 0.05 s against 0.5 s files.
# The recorder's latency is set through CHIMLARK_RECORDER_LATENCY_MS (scripts/lib.sh) and
# PULSE_LATENCY_MSEC, which libpulse applies to every stream of a client; the latter is taken out
# of the benchmarks' own environment so that the player and paplay ask for what they ask for by
# themselves.
# A frame is timed from the read of the recorder's block that holds it (bench/heardsound.h); both
# servers render a burst at a time (PipeWire a cycle, up to 42.7 ms with this recorder at 200 ms;
# PulseAudio's null sink the smallest latency a client asks, ahead of its clock), so a time is
# good to about one burst, alike for the program and for paplay. Lengths, silences and steps are
# counted in frames and are exact.
# Arguments: the servers (pulse, pipewire) and latencies to run, as SERVER:MS; all four by default.
# Shortened counts (environment, defaults in brackets): CHIMLARK_BENCH_PER_CELL files per length
# and rate [4: 40 files], CHIMLARK_BENCH_ESCAPES [10], CHIMLARK_BENCH_STARTS [5],
# CHIMLARK_BENCH_PAUSES presses after 8 s of silence [3], CHIMLARK_BENCH_OTHERS [5],
# CHIMLARK_BENCH_RUN [10], CHIMLARK_BENCH_LOADED plays under load [40], CHIMLARK_CPU_SECONDS
# [20] and CHIMLARK_CPU_PAIRS [1]; CHIMLARK_HELDKEY_LATENCIES: the latencies heldkey_bench runs
# at [200], for it takes about two minutes a run. Build directory: build/ or $CHIMLARK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target player_bench --target playback_cpu_bench --target heldkey_bench \
    -j"${CHIMLARK_JOBS:-$(nproc)}"
command -v stress-ng >/dev/null || echo "stress-ng is missing (scripts/install-deps.sh): the load row will say so" >&2

runs=("$@")
[[ ${#runs[@]} -gt 0 ]] || runs=(pulse:200 pipewire:200 pulse:10 pipewire:10)
heldkey_latencies=" ${CHIMLARK_HELDKEY_LATENCIES:-200} "
for run in "${runs[@]}"; do
    server=${run%%:*} latency=${run##*:}
    name=PulseAudio
    [[ $server == pipewire ]] && name=PipeWire
    echo
    echo "######## $name, recorder at $latency ms (times good to about one server burst; lengths exact)"
    bench=(env -u PULSE_LATENCY_MSEC CHIMLARK_SOUND_SERVER="$name")
    PULSE_LATENCY_MSEC=$latency CHIMLARK_RECORDER_LATENCY_MS=$latency timeout 1800 scripts/with-desktop.sh "scripts/with-$server.sh" \
        "${bench[@]}" "$build_dir/bench/player_bench" || echo "player_bench failed ($?)"
    echo
    echo "== CPU while playing 24-bit stereo, against paplay"
    echo "   goal: at most 1.0x paplay's"
    PULSE_LATENCY_MSEC=$latency CHIMLARK_RECORDER_LATENCY_MS=$latency timeout 600 scripts/with-desktop.sh "scripts/with-$server.sh" \
        "${bench[@]}" "$build_dir/bench/playback_cpu_bench" "${CHIMLARK_CPU_SECONDS:-20}" \
        "${CHIMLARK_CPU_PAIRS:-1}" || echo "playback_cpu_bench failed ($?)"
    if [[ $heldkey_latencies == *" $latency "* ]]; then
        echo
        echo "== heard end to the call's return (and a held key's gaps), 0.05 s against 0.5 s files"
        echo "   goal: the two within 2 ms of each other, no press lost"
        PULSE_LATENCY_MSEC=$latency CHIMLARK_RECORDER_LATENCY_MS=$latency timeout 600 scripts/with-desktop.sh "scripts/with-$server.sh" \
            "${bench[@]}" "$build_dir/bench/heldkey_bench" || echo "heldkey_bench failed ($?)"
    fi
done
