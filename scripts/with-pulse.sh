#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose default sink is a null sink, then stops it.
# Exports PULSE_SERVER and CHIMLARK_TEST_SINK for the sound tests.
set -euo pipefail

runtime=$(mktemp -d)
cleanup() {
    [[ -n "${pulse_pid:-}" ]] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime/run HOME_FOR_PULSE=$runtime/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME_FOR_PULSE"
chmod 700 "$XDG_RUNTIME_DIR"
socket=$runtime/pulse.socket
export PULSE_SERVER=unix:$socket PULSE_COOKIE=$runtime/cookie CHIMLARK_TEST_SINK=chimlark_null

HOME=$HOME_FOR_PULSE pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no \
    --disallow-exit=false --log-target=file:"$runtime/pulse.log" \
    -L "module-null-sink sink_name=$CHIMLARK_TEST_SINK rate=48000 channels=2" \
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

status=0
"$@" || status=$?
exit $status
