#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command with a private D-Bus session bus and the accessibility bus on it (at-spi2-core:
# the bus launcher, which the session bus starts on the first request, and the registry), then
# stops them. Qt programs started under it publish their accessible tree: exports
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Run it on an X server (the launcher notes the accessibility
# bus on the root window as well).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_runtime
open_announcement
start_server "$runtime/dbus.log" dbus-daemon --session --nofork --nopidfile --print-address="$announce_fd"
address=
read_announcement address || fail_with_logs "dbus-daemon did not start:" "$runtime/dbus.log"
export DBUS_SESSION_BUS_ADDRESS=$address

# Started here rather than by the session bus, so that it is stopped with the bus; it ends the
# accessibility bus and the registry when it ends.
start_server "$runtime/launcher.log" /usr/libexec/at-spi-bus-launcher --launch-immediately
wait_until 100 0.05 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress || fail_with_logs "the accessibility bus did not start:" "$runtime/launcher.log"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

run_command "$@"
