#!/usr/bin/env bash
# Runs a command with a window manager on the current X display (the GUI
# tests check that the main window opens maximised, which needs one).
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 0.5
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
