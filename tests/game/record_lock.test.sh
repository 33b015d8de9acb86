#!/usr/bin/env bash
# A record whose lock another process holds and never gives back, as a save
# stopped half-way would: the game is never frozen. A TERM during the save's
# wait ends it at once, by that signal; left alone, the save gives up after a
# few seconds with "Permission denied". The record stays as it was either
# way. A process that may only read the record holds every lock it can on it
# for good: the save neither waits for it nor fails.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
command -v python3 >/dev/null || nw_skip "python3 is not installed"

old=$'Noname\r\n 0 \r\n'
printf '%s' "$old" >data.nxr

nw_hold_record_lock

# Starts a game by Ann that scores 1 and then reaches its save; leaves its
# process id in game.
start_game() {
  printf '%s' "$ann_scores_1" >"$io/keys"
  "${private_shm[@]}" "${frozen_clock[@]}" "$NINTHWISE" <"$io/keys" >"$io/out" 2>"$io/err" &
  game=$!
}
gone() { nw_process_gone "$game"; }
# The save holds the record open while it waits for the lock.
saving() { ls -l "/proc/$game/fd" 2>/dev/null | grep -qF -- "$work/data.nxr"; }
# Ends a game that the test gave up on.
end_game() {
  if ! gone; then
    nw_fail "$1: the game is still running; killed"
    kill -KILL "$game" 2>/dev/null || true
  fi
  status=0
  wait "$game" 2>/dev/null || status=$?
}

# TERM while the save waits.
start_game
nw_poll 10 saving || nw_fail "TERM: the save was not seen waiting"
kill -TERM "$game" 2>/dev/null || true
nw_poll 2 gone || true
end_game "TERM"
[ "$status" -eq $((128 + 15)) ] || nw_fail "TERM: exit status $status, expected death by TERM"
expect_record "TERM" "$old"
expect_no_leftovers "TERM"

# No signal: the save gives up by itself.
start_game
nw_poll 20 gone || true
end_game "no signal"
[ "$status" -eq 0 ] || nw_fail "no signal: exit status $status"
expect_output "no signal" "Your score is 1 "
expect_output "no signal" "Permission denied in module NIVO"
expect_record "no signal" "$old"
expect_no_leftovers "no signal"

# Under a reader's locks, in a folder of its own.
mkdir read
cd read
printf '%s' "$old" >data.nxr
nw_hold_record_lock reader
start_game
nw_poll 20 gone || true
end_game "reader"
expect_clean_end "reader"
expect_record "reader" $'Ann\r\n 1 \r\n'
expect_no_leftovers "reader"
nw_finish
