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

runtime=$(mktemp -d)
cleanup() {
    [[ -n "${parec_pid:-}" ]] && kill "$parec_pid" 2>/dev/null && wait "$parec_pid" 2>/dev/null
    [[ -n "${pulse_pid:-}" ]] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime/run HOME_FOR_PULSE=$runtime/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME_FOR_PULSE"
chmod 700 "$XDG_RUNTIME_DIR"
socket=$runtime/pulse.socket
export PULSE_SERVER=unix:$socket PULSE_COOKIE=$runtime/cookie CHIMLARK_TEST_SINK=chimlark_null
export CHIMLARK_TEST_MONITOR=$runtime/monitor.raw

HOME=$HOME_FOR_PULSE pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no \
    --disallow-exit=false --log-target=file:"$runtime/pulse.log" \
    -L "module-null-sink sink_name=$CHIMLARK_TEST_SINK rate=48000 channels=2 norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    -L "module-always-sink" </dev/null >/dev/null 2>&1 &
pulse_pid=$!

for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$runtime/pulse.log" >&2 || true
    exit 1
fi
pactl set-default-sink "$CHIMLARK_TEST_SINK"

parec --latency-msec=10 -d "$CHIMLARK_TEST_SINK.monitor" --format=s16le --rate=48000 --channels=2 \
    >"$CHIMLARK_TEST_MONITOR" 2>"$runtime/parec.log" </dev/null &
parec_pid=$!
# Past the silence rendered ahead for the new recording.
sleep 2.5
if [[ ! -s "$CHIMLARK_TEST_MONITOR" ]]; then
    echo "Recording the null sink's monitor failed:" >&2
    cat "$runtime/parec.log" >&2 || true
    exit 1
fi

status=0
"$@" || status=$?
exit $status
