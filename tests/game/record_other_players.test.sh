#!/usr/bin/env bash
# The record among other players, each a bare numeric id: a drop-box folder
# whose players may not list it, the usual shared-score layout, another
# member's record in a sticky folder, and a link that a co-player planted.
# Every score that beats the record is saved; nothing a player did not make
# is removed or written.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players
command -v strace >/dev/null || nw_skip "strace is not installed"

group=1500
ann_scores_2=$'kAnn\rk2\r2\r1\rn\r'
cy_scores_1=$'kCy\rk2\r1\rn\r'

# A drop-box folder: its owner lists it, the others may only make and open
# files in it. A player who cannot list it saves slowly (each flush to the
# disk delayed); meanwhile the owner saves a lower score. The slow save is
# not broken by the other, which waits for it and keeps its better record.
mkdir box
chown 1001:1001 box
chmod 733 box
cd box
printf 'Noname\r\n 0 \r\n' >data.nxr
chown 1001:1001 data.nxr
chmod 666 data.nxr
printf '%s' "$ann_scores_2" >"$io/keys.slow"
("${private_shm[@]}" strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=1500000 \
  setpriv --reuid=1002 --regid=1002 --groups=1002 "${frozen_clock[@]}" "$others_bin/ninthwise" \
  <"$io/keys.slow" >"$io/out.slow" 2>"$io/err.slow") &
slow=$!
# The slow save has made its new file.
new_file_made() { [ "$(ls -A | wc -l)" -gt 1 ]; }
nw_poll 10 new_file_made || nw_fail "drop box: the slow save made no new file"
play_as 1001 "" "$cy_scores_1"
expect_clean_end "drop box, the owner's save"
slow_status=0
wait "$slow" || slow_status=$?
[ "$slow_status" -eq 0 ] || nw_fail "drop box, the slow save: exit status $slow_status"
if grep -qF "in module" "$io/out.slow"; then
  nw_fail "drop box, the slow save: $(grep -F 'in module' "$io/out.slow")"
fi
expect_record "drop box" $'Ann\r\n 2 \r\n'
expect_no_leftovers "drop box"
cd ..

# The shared-score layout: the record belongs to root and the players'
# group, in a folder that takes no new file from them. The record is
# rewritten in place and stays root's.
mkdir scores
chmod 755 scores
cd scores
printf 'Noname\r\n 0 \r\n' >data.nxr
chown 0:"$group" data.nxr
chmod 664 data.nxr
play_as 1002 "$group" "$ann_scores_1"
expect_clean_end "shared-score layout"
expect_record "shared-score layout" $'Ann\r\n 1 \r\n'
expect_owners "shared-score layout" "0:$group 664"
expect_no_leftovers "shared-score layout"
cd ..

# A sticky folder that anyone may write, holding another member's record:
# the rename over it is refused, and it is rewritten in place.
mkdir sticky
chmod 1777 sticky
cd sticky
printf 'Noname\r\n 0 \r\n' >data.nxr
chown 1001:"$group" data.nxr
chmod 664 data.nxr
play_as 1002 "$group" "$ann_scores_1"
expect_clean_end "sticky folder"
expect_record "sticky folder" $'Ann\r\n 1 \r\n'
expect_owners "sticky folder" "1001:$group 664"
expect_no_leftovers "sticky folder"

cd ..

# In a folder that the group may write, a co-player links data.nxr to the
# player's private file (two lines, so it would read as a record): the
# player's game refuses the link and leaves the file alone.
mkdir group
chown 0:"$group" group
chmod 775 group
cd group
mkdir -m 700 private
printf 'Secret\r\n 0 \r\n' >private/notes
chown -R 1002:1002 private
setpriv --reuid=1003 --regid=1003 --groups="$group" ln -s private/notes data.nxr
play_as 1002 "$group" "$ann_scores_1"
expect_output "planted link" "Path/File access error in module NIVO"
if grep -qF "Secret" "$io/out"; then nw_fail "planted link: the private file's first line was shown"; fi
expect_record "planted link, the private file" $'Secret\r\n 0 \r\n' private/notes
nw_finish
