#!/usr/bin/env bash
# Saves that others would spoil, each player a bare numeric id: a rewrite in
# place cut short by a kill or a limit on the file's size, a reader who
# holds every lock he can on the record (while saves cross each other's way,
# too), a record removed while games run,
# and set-id bits on the record. The record is always whole, the best score
# of the games saved at once is kept, and no save gives the record to one
# player alone.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players
command -v strace >/dev/null || nw_skip "strace is not installed"
command -v python3 >/dev/null || nw_skip "python3 is not installed"

group=1500
ann=1002 # the player
eve=1003 # a co-player of Ann's group
mal=1004 # no member of the group: he may only read the record
old=$'Noname\r\n 0 \r\n'

# The record and the folder as the game's installation shares them: root's,
# the record writable by the group, the folder by nobody but root, so that
# a save rewrites the record in place.
mkdir games
chmod 755 games
cd games
installed_record() {
  printf '%s' "$old" >data.nxr
  chown 0:$group data.nxr
  chmod 664 data.nxr
}

# After each fault, the next start reads a record: the title shows it.
expect_a_record() {
  local what=$1
  play_as $ann $group $'kAnn\rk1\rn\r'
  grep -qF "Highscore:" "$io/out" ||
    nw_fail "$what: the next start read no record: $(grep -F 'in module' "$io/out" || true)"
}

nw_case "a rewrite in place killed at each of its steps"
record=$work/games/data.nxr
for call in write ftruncate fsync; do
  installed_record
  play_as $ann $group "$ann_scores_1" strace -f -qq -o /dev/null -P "$record" \
    -e trace="$call" -e inject="$call:signal=KILL:when=1"
  [ "$status" -eq 137 ] || nw_fail "kill at $call: exit status $status, the game was not killed there"
  # The old record, or the new one's bytes before what is left of the old.
  if ! cmp -s data.nxr <(printf '%s' "$old") && ! cmp -s -n 10 data.nxr <(printf 'Ann\r\n 1 \r\n'); then
    nw_fail "kill at $call: the record is$(record_bytes)"
  fi
  expect_a_record "kill at $call"
done

nw_case "a rewrite in place beyond a limit on the file's size"
# The new record is longer than the old, and the limit lies within the old.
# The game's output goes through a pipe, which the limit does not reach.
installed_record
play_as $ann $group $'kAnnabelle\rk2\r1\rn\r' sh -c '"$@" | cat' sh prlimit --fsize=11 --
expect_output "file size limit" "Disk full in module NIVO"
expect_record "file size limit" "$old"
expect_a_record "file size limit"

nw_case "a reader who holds every lock he may take"
for layout in installed shared; do
  installed_record
  if [ $layout = shared ]; then
    # The folder the group may write: the record is replaced by a new file.
    chown 0:$group .
    chmod 775 .
  fi
  nw_hold_record_lock reader setpriv --reuid=$mal --regid=$mal --groups=$mal
  play_as $ann $group "$ann_scores_1"
  expect_clean_end "reader, $layout"
  expect_record "reader, $layout" $'Ann\r\n 1 \r\n'
  expect_no_leftovers "reader, $layout"
  kill "$NW_LOCK_HOLDER"
done

nw_case "saves that cross each other's way under a reader's locks"
# No save holds the lock then. Ann's save, slowed at the step where its new
# record takes the record's place, has read the record again before Eve's
# better one came; Eve's is in place before Ann's moves. Eve's stays.
installed_record
nw_hold_record_lock reader setpriv --reuid=$mal --regid=$mal --groups=$mal
start_game_as $ann $group Ann 2 strace -f -qq -o /dev/null -e trace=renameat,renameat2 \
  -e inject=renameat,renameat2:delay_enter=1500000
start_game_as $eve $group Eve 5
send_last_pick Ann
ann_has_a_new_file() { compgen -G '.data.nxr.new-*' >/dev/null; }
nw_poll 10 ann_has_a_new_file || nw_fail "crossing saves: Ann's save made no new file"
finish_game_of Eve
expect_clean_end "crossing saves, Eve"
expect_record "crossing saves, after Eve" $'Eve\r\n 5 \r\n'
wait_for_game Ann
expect_clean_end "crossing saves, Ann"
expect_output "crossing saves, Ann" "Your score is 2 "
expect_record "crossing saves, after Ann" $'Eve\r\n 5 \r\n'
expect_no_leftovers "crossing saves"
kill "$NW_LOCK_HOLDER"
cd ..

nw_case "a record removed while games run"
# A folder of the group that gives new files no group of their own: the
# record made afresh must get the group and the permission bits it had, or
# the next member could not replace it. The players' umask would give it
# neither. Five games that beat the record finish at the same moment.
mkdir shared
chown 0:$group shared
chmod 775 shared
chmod g-s shared
cd shared
printf '%s' "$old" >data.nxr
chown $eve:$group data.nxr
chmod 664 data.nxr
umask 022
for n in 1 2 3 4 5; do start_game_as $((1010 + n)) $group "P$n" "$n"; done
rm data.nxr
for n in 1 2 3 4 5; do send_last_pick "P$n"; done
for n in 1 2 3 4 5; do
  wait_for_game "P$n"
  expect_output "removed, P$n" "Your score is $n "
  if grep -qF "in module" "$io/out"; then nw_fail "removed, P$n: $(grep -F 'in module' "$io/out")"; fi
done
expect_record "removed record" $'P5\r\n 5 \r\n'
[ "$(stat -c '%g %a' data.nxr)" = "$group 664" ] ||
  nw_fail "removed record: made afresh as $(stat -c '%u:%g %a' data.nxr)"
expect_no_leftovers "removed record"
# So another member may replace it in turn.
play_as $ann $group "$(keys_scoring Ann 6)"
expect_clean_end "after the removed record"
expect_record "after the removed record" $'Ann\r\n 6 \r\n'

nw_case "set-id bits on the record"
printf '%s' "$old" >data.nxr
chown $eve:$group data.nxr
chmod 6664 data.nxr
play_as $ann $group "$ann_scores_1"
expect_clean_end "set-id bits"
expect_owners "set-id bits" "$ann:$group 664"
nw_finish
