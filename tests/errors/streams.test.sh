#!/usr/bin/env bash
# The standard streams as a hostile caller leaves them: an output that takes
# nothing (a full device, a pipe whose reader has gone), a stream closed
# before the start, and a file-size limit at the save. Each ends in order:
# no abort, the report not lost, nothing left behind.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
set -euo pipefail
record_setup

old=$'Noname\r\n 0 \r\n'
new=$'Ann\r\n 1 \r\n'
not_found="File not found in module NIVO     at address "

# Runs the program with standard input from $io/keys; the arguments are the
# shell code of its other redirections or a command to run it under. Leaves
# the status in status and standard error in $io/err. A run that hangs is
# killed after 20 seconds.
run() {
  local how=$1
  status=0
  NINTHWISE_RUN="$how" "${private_shm[@]}" timeout -s KILL 20 bash -c '
    eval "${NINTHWISE_RUN//PROGRAM/\"\$NINTHWISE\"}"' <"$io/keys" 2>"$io/err" || status=$?
  [ "$status" -ne 137 ] || nw_fail "$how: hung, killed"
}

expect_status() {
  [ "$status" -eq "$2" ] || nw_fail "$1: exit status $status, expected $2"
}

expect_no_abort() {
  if grep -q "terminate called" "$io/err"; then nw_fail "$1: aborted: $(cat "$io/err")"; fi
}

expect_error_text() {
  local what=$1 expected=$2
  if [ "$(cat "$io/err")" != "$expected" ]; then
    nw_fail "$what: standard error is:"
    od -c "$io/err" | head -n 8
  fi
}

export NINTHWISE io faketime_library

# Runs what follows with standard output a pipe whose reader has gone before
# anything is written to it.
closed_pipe="perl -e 'pipe(R, W) or die; close R; open(STDOUT, \">&W\") or die; exec @ARGV'"

rm -f data.nxr
: >"$io/keys"

# The report of the missing record is the first output; standard output does
# not take it. The report reaches standard error instead, after the report
# of the failure itself where there is one.
run 'PROGRAM >/dev/full'
expect_status "report into a full device" 0
expect_no_abort "report into a full device"
grep -qx "${not_found}[0-9A-F]\{4\}:[0-9A-F]\{4\}" "$io/err" ||
  nw_fail "report into a full device: no report on standard error: $(cat "$io/err")"
grep -qx "Disk full in module NIVO     at address [0-9A-F]\{4\}:[0-9A-F]\{4\}" "$io/err" ||
  nw_fail "report into a full device: the full device is not reported: $(cat "$io/err")"
# Besides the two reports, only the word on the missing record.
[ "$(grep -cv '^ninthwise: no record file data.nxr here; ' "$io/err")" -eq 2 ] ||
  nw_fail "report into a full device: $(cat "$io/err")"

run "$closed_pipe PROGRAM"
expect_status "report into a closed pipe" 141
expect_no_abort "report into a closed pipe"
grep -qx "${not_found}[0-9A-F]\{4\}:[0-9A-F]\{4\}" "$io/err" ||
  nw_fail "report into a closed pipe: no report on standard error: $(cat "$io/err")"

# A caller that ignores SIGPIPE gets a failure status instead of the death.
run "trap '' PIPE; $closed_pipe PROGRAM"
expect_status "report into a closed pipe, SIGPIPE ignored" 1
grep -qx "${not_found}[0-9A-F]\{4\}:[0-9A-F]\{4\}" "$io/err" ||
  nw_fail "report into a closed pipe, SIGPIPE ignored: no report on standard error"

# A reader that takes only the start of the report.
run 'PROGRAM | head -c 10 >"$io/head"; exit "${PIPESTATUS[0]}"'
[ "$status" -eq 0 ] || [ "$status" -eq 141 ] || nw_fail "report into head -c 10: exit status $status"
expect_no_abort "report into head -c 10"
[ "$(cat "$io/head")" = $'\r\nFile not' ] || nw_fail "report into head -c 10: head read $(od -c "$io/head")"

# Nowhere left to say it: nothing escapes, and nothing else takes its place.
run 'PROGRAM >/dev/full 2>&-'
expect_status "report into a full device, standard error closed" 0
expect_no_abort "report into a full device, standard error closed"

# Closed standard streams are the null device: a closed input is an empty
# one.
printf '%s' "$old" >data.nxr
: >"$io/keys"
run 'PROGRAM >"$io/empty.out"'
expect_status "empty input" 0
printf '%s' "$old" >data.nxr
run 'PROGRAM <&- >"$io/closed.out"'
expect_status "closed input" 0
cmp -s "$io/empty.out" "$io/closed.out" || {
  nw_fail "closed input: the transcript differs from that of an empty input"
  diff <(od -c "$io/empty.out") <(od -c "$io/closed.out") | head -n 10
}

# A closed output or standard error, looked at while the game waits for its
# first key: the descriptor is the null device, not a pipe or file that the
# program opened. The game then goes on to its end as usual.
for fd in 1 2; do
  what="descriptor $fd closed"
  rm -f "$io/keys.fifo"
  mkfifo "$io/keys.fifo"
  exec 3<>"$io/keys.fifo"
  if [ "$fd" -eq 1 ]; then
    "$NINTHWISE" <"$io/keys.fifo" >&- 3>&- &
  else
    "$NINTHWISE" <"$io/keys.fifo" >"$io/out" 2>&- 3>&- &
  fi
  game=$!
  is_null() { [ "$(readlink "/proc/$game/fd/$fd")" = /dev/null ]; }
  nw_poll 5 is_null || nw_fail "$what: it is $(readlink "/proc/$game/fd/$fd")"
  exec 3>&-
  nw_wait_gone "$game" 10 || nw_fail "$what: the game did not end"
  kill -KILL "$game" 2>/dev/null || true
  status=0
  wait "$game" || status=$?
  expect_status "$what" 0
done

# A file-size limit of 0 at the save: the write fails and is reported as a
# full disk; the old record stays and the temporary file goes. The limit is
# set once the game runs (the clock's library writes a file of its own as
# the program starts), and its output is a pipe, which no limit applies to.
printf '%s' "$old" >data.nxr
rm -f "$io/keys.fifo" "$io/out.fifo" "$io/out"
mkfifo "$io/keys.fifo" "$io/out.fifo"
cat "$io/out.fifo" >"$io/out" &
reader=$!
exec 3<>"$io/keys.fifo"
"${private_shm[@]}" env "${NW_FROZEN_ENV[@]}" \
  "$NINTHWISE" <"$io/keys.fifo" >"$io/out.fifo" 2>"$io/err" 3>&- &
game=$!
title_shown() { grep -qF "Press any key to start..." "$io/out"; }
if nw_poll 10 title_shown && prlimit --pid "$game" --fsize=0; then
  printf '%s' "$ann_scores_1" >&3
  nw_wait_gone "$game" 20 || nw_fail "file-size limit: the game did not end"
  kill -KILL "$game" 2>/dev/null || true
  status=0
  wait "$game" || status=$?
  expect_status "file-size limit at the save" 0
  expect_output "file-size limit at the save" "Disk full in module NIVO     at address "
  expect_record "file-size limit at the save" "$old"
  expect_no_leftovers "file-size limit at the save"
else
  nw_fail "file-size limit: the game did not start or the limit could not be set"
  kill -KILL "$game" 2>/dev/null
fi
exec 3>&-
wait "$reader" 2>/dev/null || true

nw_finish
