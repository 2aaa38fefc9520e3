#!/usr/bin/env bash
# Checks scripts/own-display.sh, which every GUI test case runs through: a
# display of its own whatever the caller's, the command's status passed on,
# parallel starts on different displays, a clear failure when Xvfb cannot
# start, and no server left behind however the launcher ends.
#
#   own_display_test.sh PATH/TO/own-display.sh
#
# The commands given to the launcher are single-quoted: they expand inside.
# shellcheck disable=SC2016
set -uo pipefail

launcher=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION-STATUS [DETAIL]
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1${3:+ ($3)}"
  fi
}

# Waits up to 5 s for a process to be gone.
gone() {
  local i
  for ((i = 0; i < 250; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.02
  done
  return 1
}

# Inside the command: the launcher's Xvfb (a child of the command's parent).
record_server='pgrep -P "$PPID" -x Xvfb > "$1"'

# A display of its own, with the given screen, whatever DISPLAY the caller had.
out=$(DISPLAY=:4242 "$launcher" bash -c '
  echo "$DISPLAY"
  import -window root "$1" && identify -format "%wx%h\n" "$1"' _ "$scratch/root.png" 2>&1)
status=$?
check "runs the command" "$status" "$out"
display=$(sed -n 1p <<<"$out")
[[ $display =~ ^:[0-9]+$ && $display != :4242 ]]
check "a display of its own" $? "$display"
[[ $(sed -n 2p <<<"$out") == 1920x1080 ]]
check "the screen is 1920x1080" $? "$out"

# Only the cookie's holders may use the display.
! "$launcher" bash -c 'XAUTHORITY=/nonexistent import -window root "$1"' _ "$scratch/x.png" >/dev/null 2>&1
check "programs without the cookie are refused" $?

# The command's status is the launcher's, and its server is gone after it.
"$launcher" bash -c "$record_server; exit 7" _ "$scratch/server1" >/dev/null 2>&1
status=$?
[[ $status -eq 7 ]]
check "exit status passed on" $? "$status"
server=$(cat "$scratch/server1" 2>/dev/null)
[[ -n $server ]] && gone "$server"
check "Xvfb ended with the command" $? "$server"

# Parallel starts get different displays.
for i in 1 2 3 4 5 6; do
  "$launcher" bash -c 'echo "$DISPLAY"; sleep 0.5' >"$scratch/parallel$i" 2>&1 &
done
wait
[[ $(sort -u "$scratch"/parallel* | grep -c '^:[0-9]') -eq 6 ]]
check "parallel starts on six different displays" $? "$(cat "$scratch"/parallel* | tr '\n' ' ')"

# Xvfb that cannot start is a failure that says why, and runs nothing.
out=$(RC_DISPLAY_SCREEN=nonsense "$launcher" touch "$scratch/ran" 2>&1)
status=$?
[[ $status -eq 125 && $out == *"Xvfb ended before it was ready"* && $out == *"nonsense"* && ! -e $scratch/ran ]]
check "Xvfb failing to start is reported" $? "status $status: $out"

# A signal to the launcher ends the command and the display.
"$launcher" bash -c "$record_server; echo \$\$ > \"\$2\"; exec sleep 60" _ "$scratch/server2" "$scratch/cmd2" \
  >/dev/null 2>&1 &
launcher_pid=$!
for ((i = 0; i < 500; i++)); do [[ -s $scratch/cmd2 ]] && break; sleep 0.02; done
kill -TERM "$launcher_pid"
wait "$launcher_pid"
server=$(cat "$scratch/server2" 2>/dev/null)
cmd=$(cat "$scratch/cmd2" 2>/dev/null)
[[ -n $server && -n $cmd ]] && gone "$server" && gone "$cmd"
check "TERM ends the command and the display" $? "server $server, command $cmd"

# A launcher killed outright (as a test timeout does) takes them along too.
# Its scratch folder stays behind (a later launcher sweeps such folders after
# an hour): this one is removed here.
"$launcher" bash -c "$record_server; dirname \"\$XAUTHORITY\" > \"\$3\"; echo \$\$ > \"\$2\"; exec sleep 60" \
  _ "$scratch/server3" "$scratch/cmd3" "$scratch/dir3" >/dev/null 2>&1 &
launcher_pid=$!
for ((i = 0; i < 500; i++)); do [[ -s $scratch/cmd3 ]] && break; sleep 0.02; done
kill -KILL "$launcher_pid"
wait "$launcher_pid" 2>/dev/null
server=$(cat "$scratch/server3" 2>/dev/null)
cmd=$(cat "$scratch/cmd3" 2>/dev/null)
[[ -n $server && -n $cmd ]] && gone "$server" && gone "$cmd"
check "KILL of the launcher ends the command and the display" $? "server $server, command $cmd"
left=$(cat "$scratch/dir3" 2>/dev/null)
[[ $left == */rc-display.* ]] && rm -rf "$left"

# Listing a test program's cases needs no display: it runs as it is.
out=$(DISPLAY=:4242 "$launcher" bash -c 'echo "$DISPLAY"' --gtest_list_tests 2>&1)
[[ $out == :4242 ]]
check "--gtest_list_tests runs without a display of its own" $? "$out"

echo "own-display: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
