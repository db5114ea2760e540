#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command on a private X server (Xvfb, 1280x1024, 96 DPI) with a window manager (openbox,
# default theme: a 1 px border and a title bar; the usual mouse bindings), then stops both. The
# display is a free one that Xvfb picks itself, so that several runs can share the machine.
# Exports DISPLAY.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_runtime
open_announcement
start_server "$runtime/xvfb.log" \
    Xvfb -displayfd "$announce_fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset
display=
read_announcement display || fail_with_logs "Xvfb did not start:" "$runtime/xvfb.log"
export DISPLAY=:$display
unset WAYLAND_DISPLAY

# Openbox's defaults but for the mouse, which an empty configuration leaves without any binding: a
# press focuses and raises, the title bar drags the window, the close box closes it.
cat >"$runtime/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
start_server "$runtime/openbox.log" env HOME="$runtime" XDG_CONFIG_HOME="$runtime/config" \
    openbox --config-file "$runtime/rc.xml" --sm-disable
# The window manager is up once it has claimed the root window.
# shellcheck disable=SC2317 # called through wait_until
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until 100 0.05 window_manager_up || fail_with_logs "openbox did not start:" "$runtime/openbox.log"

run_command "$@"
