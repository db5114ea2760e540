# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# shellcheck shell=bash
# What the with-*.sh scripts share: a private folder, servers started in the background and waited
# for, and the command run beside them. Sourced, under `set -euo pipefail`. Whichever way a script
# ends (its command's status, a server that never got ready, a signal), the servers it started are
# stopped, the last started first, and the folder goes.

# The folder for the servers' sockets, logs and homes, in $runtime: one a run, so that runs sharing
# the machine never meet, and gone with everything in it when the script ends.
make_runtime() {
    runtime=$(mktemp -d)
    server_pids=()
    trap stop_servers EXIT
}

# Stopped in reverse, so that nothing outlives what it talks to (a recorder its sound server, a
# window manager its X server), and each waited for, so that none outlives the script. Their own
# statuses are not the script's: a server that a signal ends makes `wait` fail, which must neither
# end the cleanup half done nor change the status the script exits with.
stop_servers() {
    local i
    for ((i = ${#server_pids[@]} - 1; i >= 0; i--)); do
        if kill "${server_pids[i]}" 2>/dev/null; then
            wait "${server_pids[i]}" 2>/dev/null || true
        fi
    done
    rm -rf "$runtime"
}

# Starts a server in the background, stdin closed and both outputs to LOG (a file of its own, shown
# when it does not start): start_server LOG COMMAND...
start_server() {
    local log=$1
    shift
    "$@" </dev/null >"$log" 2>&1 &
    server_pids+=($!)
}

# For a server whose outputs go elsewhere (a recorder writing what it hears): stops it with the rest.
track_server() {
    server_pids+=("$1")
}

# A server that says where it listens on a file descriptor (Xvfb's -displayfd, dbus-daemon's
# --print-address) is ready once it has said so; before starting it, open_announcement opens
# $announce_fd for it, and read_announcement VAR reads its word into VAR. A server that dies or
# hangs without a word leaves VAR empty after 10 s rather than blocking the run, and the call fails.
open_announcement() {
    exec {announce_fd}<> <(:)
}
read_announcement() {
    read -r -t 10 -u "$announce_fd" "$1" || true
    exec {announce_fd}<&-
    [[ -n "${!1}" ]]
}

# Polls until COMMAND succeeds, TRIES times DELAY seconds apart and once more after the last
# pause: wait_until TRIES DELAY COMMAND... Its output is dropped, but the last failure's stderr is
# kept in $runtime/last-try.err for the message. A server answers a while before it is of use, so
# this also retries what it refuses until then.
wait_until() {
    local tries=$1 delay=$2
    shift 2
    for ((; tries > 0; tries--)); do
        "$@" >/dev/null 2>"$runtime/last-try.err" && return 0
        sleep "$delay"
    done
    "$@" >/dev/null 2>"$runtime/last-try.err"
}

# $XDG_RUNTIME_DIR for a sound server, exported: its own and no one else's, as the servers want it.
make_xdg_runtime_dir() {
    export XDG_RUNTIME_DIR=$runtime/run
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Records everything the null sink $CHIMLARK_TEST_SINK plays, for the whole run, into
# $CHIMLARK_TEST_MONITOR (raw s16le, 48000 Hz, 2 channels); stopped with the servers. At 200 ms of
# latency by default, as a desktop's recorder (or none) leaves the server's cycle to the stream
# played: a recorder at 10 ms forces a short cycle on PipeWire, which hides a cycle's gap.
# $CHIMLARK_RECORDER_LATENCY_MS sets another, for benchmarks that time the sound's start.
record_sink_monitor() {
    parec --latency-msec="${CHIMLARK_RECORDER_LATENCY_MS:-200}" -d "$CHIMLARK_TEST_SINK.monitor" --format=s16le --rate=48000 --channels=2 \
        </dev/null >"$CHIMLARK_TEST_MONITOR" 2>"$runtime/parec.log" &
    track_server $!
}

# Gives up: MESSAGE and the logs that say why on stderr, status 1. fail_with_logs MESSAGE LOG...
fail_with_logs() {
    echo "$1" >&2
    shift
    cat "$@" >&2 || true
    exit 1
}

# Runs the command and exits with its status. Not `exec`: the script must outlive it to stop the
# servers.
run_command() {
    local status=0
    "$@" || status=$?
    exit $status
}
