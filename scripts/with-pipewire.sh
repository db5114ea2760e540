#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command with a private PipeWire sound server (pipewire, wireplumber and pipewire-pulse on
# a private D-Bus session bus, in a private runtime directory) whose default sink is a null sink,
# then stops it. Exports the same as with-pulse.sh:
#   PULSE_SERVER, CHIMLARK_TEST_SINK  the server and its null sink;
#   CHIMLARK_TEST_MONITOR             raw s16le, 48000 Hz, 2 channels: everything the sink plays.
set -euo pipefail

runtime=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime/run HOME=$runtime/home XDG_CONFIG_HOME=$runtime/home/config
export XDG_STATE_HOME=$runtime/home/state
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PULSE_COOKIE PIPEWIRE_REMOTE

dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" \
    </dev/null >"$runtime/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
for _ in $(seq 1 100); do [[ -S $runtime/bus ]] && break; sleep 0.02; done

pipewire </dev/null >"$runtime/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break; sleep 0.02; done
wireplumber </dev/null >"$runtime/wireplumber.log" 2>&1 &
pids+=($!)
pipewire-pulse </dev/null >"$runtime/pipewire-pulse.log" 2>&1 &
pids+=($!)

export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native CHIMLARK_TEST_SINK=chimlark_null
export CHIMLARK_TEST_MONITOR=$runtime/monitor.raw
for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if ! pactl info 2>/dev/null | grep -q 'PipeWire'; then
    echo "PipeWire did not start:" >&2
    cat "$runtime"/*.log >&2 || true
    exit 1
fi
# pipewire-pulse answers before it can take a module, and before wireplumber has made the
# metadata that holds the default sink; until then each says "Not supported".
retry() {
    for _ in $(seq 1 100); do
        "$@" >/dev/null 2>"$runtime/retry.log" && return 0
        sleep 0.1
    done
    echo "PipeWire refused: $*" >&2
    cat "$runtime/retry.log" "$runtime"/*.log >&2 || true
    return 1
}
retry pactl load-module module-null-sink sink_name=$CHIMLARK_TEST_SINK rate=48000 channels=2
for _ in $(seq 1 100); do
    pactl list short sinks | grep -q "$CHIMLARK_TEST_SINK" && break
    sleep 0.05
done
retry pactl set-default-sink "$CHIMLARK_TEST_SINK"

parec --latency-msec=10 -d "$CHIMLARK_TEST_SINK.monitor" --format=s16le --rate=48000 --channels=2 \
    >"$CHIMLARK_TEST_MONITOR" 2>"$runtime/parec.log" </dev/null &
pids+=($!)
for _ in $(seq 1 100); do [[ -s $CHIMLARK_TEST_MONITOR ]] && break; sleep 0.05; done
if [[ ! -s "$CHIMLARK_TEST_MONITOR" ]]; then
    echo "Recording the null sink's monitor failed:" >&2
    cat "$runtime/parec.log" >&2 || true
    exit 1
fi

status=0
"$@" || status=$?
exit $status
