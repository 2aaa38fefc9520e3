#!/usr/bin/env bash
# Runs a command with a window manager on the current X display, to try the
# program by hand under xvfb-run. The GUI tests need none of it: each case
# makes a display of its own, with its window manager (own-display.sh).
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 0.5
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
