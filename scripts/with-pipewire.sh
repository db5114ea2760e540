#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command with a private PipeWire sound server (pipewire, wireplumber and pipewire-pulse on
# a private D-Bus session bus, in a private runtime directory) whose default sink is a null sink,
# then stops it. Exports the same as with-pulse.sh:
#   PULSE_SERVER, CHIMLARK_TEST_SINK  the server and its null sink;
#   CHIMLARK_TEST_MONITOR             raw s16le, 48000 Hz, 2 channels: everything the sink plays;
# and CHIMLARK_TEST_SERVER=pipewire, for the tests that allow for PipeWire's own faults.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_runtime
make_xdg_runtime_dir
export HOME=$runtime/home XDG_CONFIG_HOME=$runtime/home/config XDG_STATE_HOME=$runtime/home/state
mkdir -p "$HOME"
unset PULSE_SERVER PULSE_COOKIE PIPEWIRE_REMOTE

start_server "$runtime/dbus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
wait_until 100 0.02 test -S "$runtime/bus" || true

start_server "$runtime/pipewire.log" pipewire
wait_until 100 0.02 test -S "$XDG_RUNTIME_DIR/pipewire-0" || true
start_server "$runtime/wireplumber.log" wireplumber
start_server "$runtime/pipewire-pulse.log" pipewire-pulse

export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native CHIMLARK_TEST_SINK=chimlark_null CHIMLARK_TEST_SERVER=pipewire
export CHIMLARK_TEST_MONITOR=$runtime/monitor.raw
wait_until 100 0.1 pactl info || true
pactl info 2>/dev/null | grep -q 'PipeWire' || fail_with_logs "PipeWire did not start:" "$runtime"/*.log
# pipewire-pulse answers before it can take a module, and before wireplumber has made the
# metadata that holds the default sink; until then each says "Not supported".
retry() {
    wait_until 100 0.1 "$@" || fail_with_logs "PipeWire refused: $*" "$runtime/last-try.err" "$runtime"/*.log
}
retry pactl load-module module-null-sink sink_name=$CHIMLARK_TEST_SINK rate=48000 channels=2
# shellcheck disable=SC2317 # called through wait_until
sink_listed() {
    pactl list short sinks | grep -q "$CHIMLARK_TEST_SINK"
}
wait_until 100 0.05 sink_listed || true
retry pactl set-default-sink "$CHIMLARK_TEST_SINK"

record_sink_monitor
wait_until 100 0.05 test -s "$CHIMLARK_TEST_MONITOR" ||
    fail_with_logs "Recording the null sink's monitor failed:" "$runtime/parec.log"

run_command "$@"
