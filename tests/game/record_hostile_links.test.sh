#!/usr/bin/env bash
# Names that a co-player turns against the player's own files, each player a
# bare numeric id: a link made by the owner of the folder, a folder on the
# path swapped for a link while the save waits, and a second name planted
# for another player's file. The game refuses each, and the file it would
# have written stays as it was.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players
command -v python3 >/dev/null || nw_skip "python3 is not installed"

group=1500
ann=1002 # the player
eve=1003 # a co-player of Ann's group, who means harm
bob=1005 # another member of the group
as_eve=(setpriv --reuid=$eve --regid=$eve --groups=$group)

# Ann's private folder, which nobody else may enter, with a file that reads
# as a record.
mkdir -m 700 ann
printf 'Thesis\r\n 0 \r\n' >ann/thesis.txt
chown -R $ann:$ann ann
chmod 600 ann/thesis.txt
thesis=$'Thesis\r\n 0 \r\n'

nw_case "a link made by the folder's owner"
# A group folder that belongs to Eve: her link to Ann's file is not to be
# trusted for being hers.
mkdir evefolder
chown $eve:$group evefolder
chmod 2775 evefolder
"${as_eve[@]}" ln -s "$work/ann/thesis.txt" evefolder/data.nxr
cd evefolder
play_as $ann $group "$ann_scores_1"
expect_output "folder owner's link" "Path/File access error in module NIVO"
if grep -qF "Thesis" "$io/out"; then nw_fail "folder owner's link: Ann's file was shown"; fi
cd ..
expect_record "folder owner's link, Ann's file" "$thesis" ann/thesis.txt

nw_case "root in a folder another user owns"
mkdir evehome
chown $eve:$eve evehome
printf 'Root\r\n 0 \r\n' >rootfile
"${as_eve[@]}" ln -s ../rootfile evehome/data.nxr
cd evehome
play "$ann_scores_1"
expect_output "root in Eve's folder" "Path/File access error in module NIVO"
cd ..
expect_record "root in Eve's folder, root's file" $'Root\r\n 0 \r\n' rootfile

nw_case "a folder on the path swapped while the save waits"
# A sticky folder that anyone may write, owned by root. Eve's link there
# leads to her own record, which Ann may read and write; Eve holds a lock
# on it, and while Ann's save is at it she swaps her folder for a link to
# Ann's, which holds a file of the same name.
mkdir -m 1777 sticky
mkdir sticky/eve
printf 'Eve\r\n 0 \r\n' >sticky/eve/data.nxr
chown -R $eve:$eve sticky/eve
chmod 666 sticky/eve/data.nxr
"${as_eve[@]}" ln -s eve/data.nxr sticky/data.nxr
printf 'Key\r\n 0 \r\n' >ann/data.nxr
chown $ann:$ann ann/data.nxr
chmod 600 ann/data.nxr
cd sticky
nw_hold_record_lock reader "${as_eve[@]}"
start_game_as $ann $group Ann 1
# Ann's game reaches its save; Eve swaps the folder and lets go.
send_last_pick Ann
# The game runs below the process that start_game_as names; it holds the
# record open while its save waits for the lock.
game_saving() {
  local process
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" = "$others_bin/ninthwise" ] || continue
    ls -l "$process/fd" 2>/dev/null | grep -qF -- "data.nxr" && return 0
  done
  return 1
}
saving_or_done() { game_saving || nw_process_gone "${game_pids[Ann]}"; }
nw_poll 10 saving_or_done || true
"${as_eve[@]}" mv eve eve.away
"${as_eve[@]}" ln -s "$work/ann" eve
kill "$NW_LOCK_HOLDER"
wait_for_game Ann
expect_output "swapped folder" "Path/File access error in module NIVO"
cd ..
expect_record "swapped folder, Ann's file" $'Key\r\n 0 \r\n' ann/data.nxr
expect_record "swapped folder, Eve's record" $'Eve\r\n 0 \r\n' sticky/eve.away/data.nxr

nw_case "a second name planted for another player's file"
# Bob's notes, which his group may write, read as a record. In a sticky
# folder Eve gives them a second name, data.nxr; the rename over another
# player's file is refused there, so a save would write it in place, and
# Bob's notes with it.
mkdir bobs
printf 'Bob\r\n 3 \r\n' >bobs/notes
chown -R $bob:$group bobs
chmod 664 bobs/notes
mkdir -m 1777 drop
"${as_eve[@]}" ln bobs/notes drop/data.nxr
cd drop
play_as $ann $group "$(keys_scoring Ann 4)"
expect_output "second name" "Your score is 4 "
expect_output "second name" "Path/File access error in module NIVO"
cd ..
expect_record "second name, Bob's notes" $'Bob\r\n 3 \r\n' bobs/notes
nw_finish
