#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command with a private PulseAudio server whose default sink is a null sink, then stops it.
# No hardware, no D-Bus, an anonymous unix socket in a temporary folder.
# Exports for the sound tests and benchmarks:
#   PULSE_SERVER, CHIMLARK_TEST_SINK  the server and its null sink;
#   CHIMLARK_TEST_MONITOR             a file recording everything the sink plays, for the whole run:
#                                     raw s16le, 48000 Hz, 2 channels, appended as it is played.
# The recording is one parec on the sink's monitor from start to end: each new recording client of
# an idle null sink first gets about two seconds of silence rendered ahead of time, and each new
# stream then starts that much late. The sink does no rewinds, so that a stream starting while it
# runs is recorded from its first sample (a rewind re-renders the last few milliseconds, which a
# recording cannot take back).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_runtime

make_xdg_runtime_dir
export HOME_FOR_PULSE=$runtime/home
mkdir -p "$HOME_FOR_PULSE"
socket=$runtime/pulse.socket
export PULSE_SERVER=unix:$socket PULSE_COOKIE=$runtime/cookie CHIMLARK_TEST_SINK=chimlark_null
export CHIMLARK_TEST_MONITOR=$runtime/monitor.raw

start_server /dev/null env HOME="$HOME_FOR_PULSE" pulseaudio --daemonize=no -n --exit-idle-time=-1 \
    --use-pid-file=no --disallow-exit=false --log-target=file:"$runtime/pulse.log" \
    -L "module-null-sink sink_name=$CHIMLARK_TEST_SINK rate=48000 channels=2 norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    -L "module-always-sink"
wait_until 100 0.1 pactl info || fail_with_logs "PulseAudio did not start:" "$runtime/pulse.log"
pactl set-default-sink "$CHIMLARK_TEST_SINK"

record_sink_monitor
# Past the silence rendered ahead for the new recording.
sleep 2.5
[[ -s "$CHIMLARK_TEST_MONITOR" ]] ||
    fail_with_logs "Recording the null sink's monitor failed:" "$runtime/parec.log"

run_command "$@"
