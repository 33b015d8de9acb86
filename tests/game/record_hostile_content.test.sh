#!/usr/bin/env bash
# What a co-player who may write the record puts in it, each player a bare
# numeric id: content that is no record, rewritten while a game runs, is
# never replaced; a record of terabytes costs a start no more than a
# moment; a field padded past a typed line's length reads as its value; a
# record removed during a game that saves nothing draws no word of a
# missing record.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players

group=1500
ann=1002 # the player
eve=1003 # a co-player of Ann's group, who means harm
as_eve=(setpriv --reuid=$eve --regid=$eve --groups=$group)

# The usual shared layout: a folder and a record that the group may write.
mkdir shared
chown 0:$group shared
chmod 775 shared
cd shared
fresh_record() {
  rm -f data.nxr
  printf '%s' "${1:-$'Noname\r\n 0 \r\n'}" >data.nxr
  chown $eve:$group data.nxr
  chmod 664 data.nxr
}

# Content that Eve writes over the record while Ann's game runs, and what
# Ann's save reports: it leaves the file as Eve left it.
rewrites=(
  "not a record|Input past end of file"
  "Eve cut short\r\n|Input past end of file"
  "Eve\r\n1E+40\r\n|Overflow"
  "Eve\r\n 2.5%\r\n|Type mismatch"
)
for entry in "${rewrites[@]}"; do
  printf -v content '%b' "${entry%%|*}"
  nw_case "rewritten during the game to $(printf '%q' "$content")"
  fresh_record
  start_game_as $ann $group Ann 1
  # In place, as a writer who may not replace the file would.
  "${as_eve[@]}" sh -c 'printf "%b" "$1" > data.nxr' sh "${entry%%|*}"
  finish_game_of Ann
  expect_output "$content" "Your score is 1 "
  expect_output "$content" "${entry#*|} in module NIVO"
  expect_record "$content" "$content"
  expect_no_leftovers "$content"
done

nw_case "a record of terabytes"
# Eve empties the record, then makes it 15 TB long: null bytes, which a
# reader drops, without a block of disk.
fresh_record
if "${as_eve[@]}" sh -c ': > data.nxr && truncate -s 15T data.nxr' 2>/dev/null; then
  # Where the read would last for hours, a player who gives up after a
  # minute ends the test: the start must have ended long before.
  play_as $ann $group "$ann_scores_1" timeout -s KILL 60
  [ "$status" -eq 0 ] || nw_fail "terabytes: exit status $status"
  expect_output "terabytes" "Input past end of file in module NIVO"
  [ "$(stat -c %s data.nxr)" = $((15 << 40)) ] || nw_fail "terabytes: the file was changed"
else
  echo "note: this file system takes no file of 15 TB; the huge record is not tried"
fi

nw_case "fields padded past a typed line"
# Zeros before the score and tabs before the name are no part of either.
fresh_record "Eve$(printf '\r\n%0260d5 \r\n' 0)"
play_as $ann $group "$ann_scores_1"
expect_output "zeros" $'Highscore: 5  by Eve\r\n'
expect_record "zeros" "Eve$(printf '\r\n%0260d5 \r\n' 0)"
fresh_record "$(printf '%0.s\t' {1..255})Bob"$'\r\n 0 \r\n'
play_as $ann $group $'kAnn\rk1\rn\r'
expect_output "tabs" $'Highscore: 0  by Bob\r\n'

nw_case "the record removed during a game that saves nothing"
# It was there at start: no word that the folder has no record.
fresh_record
start_game_as $ann $group Ann 0
"${as_eve[@]}" rm data.nxr
finish_game_of Ann
expect_clean_end "removed, nothing saved"
if grep -qF "no record file" "$io/err.Ann"; then
  nw_fail "removed, nothing saved: $(cat "$io/err.Ann")"
fi
[ ! -e data.nxr ] || nw_fail "removed, nothing saved: a record was made"
nw_finish
