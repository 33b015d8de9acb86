#!/usr/bin/env bash
# Players who share one directory: twenty games at once, scoring 1 to 20,
# finishing first one after another from the best down, then all at the same
# moment. Whatever the order, the record file ends with the best score, whole,
# and nothing else is left in the directory.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup

# The winning pick of each of the first turns at the frozen clock.
winning=(2 2 2 1 1 2 2 2 1 1 1 2 2 1 1 1 2 1 1 1 1)
players=20

# Starts the game of player P<n>, which wins n turns and then waits for its
# last pick on a pipe of its own. Leaves the game's process id in pids[n] and
# the pipe's descriptor in pipes[n].
start_game() {
  local n=$1 keys i
  keys="kP$n"$'\r'k
  for ((i = 0; i < n; i++)); do keys+="${winning[i]}"$'\r'; done
  mkfifo "$io/keys.$n"
  "${private_shm[@]}" "${frozen_clock[@]}" "$NINTHWISE" <"$io/keys.$n" >"$io/out.$n" \
    2>"$io/err.$n" &
  pids[n]=$!
  exec {fd}>"$io/keys.$n"
  pipes[n]=$fd
  printf '%s' "$keys" >&"$fd"
}

# The losing pick of the turn after the n won ones, and no retry.
send_last_pick() {
  local n=$1 fd=${pipes[$1]}
  printf '%s\r' "$((3 - winning[n]))" n >&"$fd"
  exec {fd}>&-
}

finish_game() {
  local n=$1 status=0
  wait "${pids[n]}" || status=$?
  rm -f "$io/keys.$n"
  [ "$status" -eq 0 ] || nw_fail "$round: P$n: exit status $status"
  grep -qF "Your score is $n " "$io/out.$n" || nw_fail "$round: P$n: no score of $n"
  if grep -qF "in module" "$io/out.$n"; then
    nw_fail "$round: P$n: $(grep -F 'in module' "$io/out.$n")"
  fi
}

best=$'P20\r\n 20 \r\n'

round="one after another from the best"
printf 'Noname\r\n 0 \r\n' >data.nxr
for ((n = 1; n <= players; n++)); do start_game "$n"; done
for ((n = players; n >= 1; n--)); do
  send_last_pick "$n"
  finish_game "$n"
  expect_record "$round, after P$n" "$best"
done
expect_no_leftovers "$round"

round="all at once"
printf 'Noname\r\n 0 \r\n' >data.nxr
for ((n = 1; n <= players; n++)); do start_game "$n"; done
for ((n = players; n >= 1; n--)); do send_last_pick "$n"; done
for ((n = players; n >= 1; n--)); do finish_game "$n"; done
expect_record "$round" "$best"
expect_no_leftovers "$round"
nw_finish
