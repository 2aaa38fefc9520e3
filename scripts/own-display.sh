#!/usr/bin/env bash
# Runs a command on an X display of its own: a new Xvfb server on a free
# display number, with the openbox window manager, both ended with the
# command. Every GUI test case runs through this (tests/CMakeLists.txt), so
# GUI tests running in parallel never share windows, stacking, keyboard
# focus or screenshots, whatever display the caller has.
#
#   scripts/own-display.sh COMMAND [ARG...]
#
# Exits with the command's status; 125 when the display could not be made
# (the reason and the server's own messages are printed). Listing a test
# program's cases (--gtest_list_tests) needs no display: that runs directly.
# RC_DISPLAY_SCREEN sets the screen (default 1920x1080x24); a GUI test asks
# for a size by its file name (tests/layer_tests.cmake).
set -uo pipefail

for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then exec "$@"; fi
done
if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

screen=${RC_DISPLAY_SCREEN:-1920x1080x24}
start_timeout=30  # seconds for Xvfb, then openbox, to be ready

# The scratch folder (cookies, logs) of a launcher that was killed outright,
# as a test timeout does, is swept away by a later one: one of ours, an hour
# old, whose launcher is gone.
tmp_root=${TMPDIR:-/tmp}
while IFS= read -r -d '' old; do
  pid=$(cat "$old/launcher-pid" 2>/dev/null) || continue
  [[ $pid =~ ^[0-9]+$ ]] && ! kill -0 "$pid" 2>/dev/null && rm -rf "$old"
done < <(find "$tmp_root" -maxdepth 1 -name 'rc-display.*' -type d -user "$(id -u)" -mmin +60 -print0 2>/dev/null)

dir=$(mktemp -d "$tmp_root/rc-display.XXXXXX") || exit 125
echo "$$" >"$dir/launcher-pid"
xvfb="" wm="" cmd=""

# Ends a process started here: TERM, then KILL if it is still there after a
# few seconds, and reaps it.
stop() {
  local pid=$1 i
  [[ -n $pid ]] || return 0
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for ((i = 0; i < 250; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  stop "$cmd"
  stop "$wm"
  stop "$xvfb"
  rm -rf "$dir"
}
trap cleanup EXIT
# A signal ends the command and the display (through the EXIT trap).
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "own-display: $1" >&2
  local log
  for log in "$dir"/*.log; do
    [[ -s $log ]] && tail -n 15 "$log" | sed "s|^|own-display: $(basename "$log" .log): |" >&2
  done
  exit 125
}

# Xvfb picks the first free display number itself (-displayfd): it takes the
# number's lock file atomically, so parallel starts never pick the same one,
# and writes the number once it accepts connections. The cookie keeps other
# users' programs off the display. setpriv ends the servers if this script is
# killed outright.
cookie=$(mcookie) || fail "mcookie failed"
{ : >"$dir/server-auth" && xauth -q -f "$dir/server-auth" add :0 . "$cookie"; } || fail "xauth failed"
mkfifo "$dir/display-number" || fail "mkfifo failed"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -auth "$dir/server-auth" -nolisten tcp \
  -screen 0 "$screen" 3>"$dir/display-number" </dev/null >"$dir/xvfb.log" 2>&1 &
xvfb=$!
number=""
read -r -t "$start_timeout" number <"$dir/display-number"
read_status=$?
if [[ ! $number =~ ^[0-9]+$ ]]; then
  # read gives up after the time (a status above 128) or meets the end of
  # the pipe: Xvfb closed it, ending without a display.
  ((read_status > 128)) && fail "Xvfb was not ready within ${start_timeout} s"
  fail "Xvfb ended before it was ready"
fi

export DISPLAY=":$number"
export XAUTHORITY="$dir/xauthority"
{ : >"$XAUTHORITY" && xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"; } || fail "xauth failed"

# openbox runs its --startup command once it manages the screen, just before
# it waits for events. It parses the command as a shell would: the path is
# quoted.
ready="$dir/wm-ready"
setpriv --pdeathsig TERM openbox --sm-disable --startup "touch '${ready//\'/\'\\\'\'}'" \
  </dev/null >"$dir/openbox.log" 2>&1 &
wm=$!
deadline=$((SECONDS + start_timeout))
until [[ -e $ready ]]; do
  kill -0 "$wm" 2>/dev/null || fail "openbox ended on $DISPLAY before it was ready"
  ((SECONDS < deadline)) || fail "openbox was not ready on $DISPLAY within ${start_timeout} s"
  sleep 0.02
done

# The command runs in the background so that a signal to this script is
# handled (and passed on) at once; it is killed too if this script is.
setpriv --pdeathsig KILL "$@" &
cmd=$!
wait "$cmd"
status=$?
cmd=""
# A command ended by a signal is reported the same way: the display is
# taken down first, then this script ends by the same signal.
signal=""
((status > 128)) && signal=$(kill -l "$((status - 128))" 2>/dev/null)
case $signal in
  HUP | INT | QUIT | ILL | TRAP | ABRT | BUS | FPE | KILL | USR1 | SEGV | USR2 | PIPE | ALRM | TERM)
    trap - EXIT HUP INT TERM
    cleanup
    ulimit -c 0  # no core file of this shell
    kill -s "$signal" "$$"
    ;;
esac
exit "$status"
