#!/usr/bin/env bash
# The two shared layouts that the README and the manual page describe, set
# up as they say, each player a bare numeric id: a folder of the players'
# group, where each save makes the record its saver's and keeps the group
# and the permission bits; and a record of root's that the group may write,
# in a folder only root may write, which each save rewrites in place and
# leaves root's. Someone outside the group reads the record and saves
# nothing. A copy of the program installed set-group-ID lends its group to
# no file.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players

group=1500
ann=1002 # players, members of the group
cy=1003
dan=1004 # no member
template=$NINTHWISE_SOURCE/data/data.nxr
umask 022

# A save by each member in turn, and the record's owner, group and mode
# after each; then one by someone outside the group, refused.
play_in_turn() {
  local layout=$1 owner_of_ann=$2 owner_of_cy=$3
  play_as $ann $group "$(keys_scoring Ann 1)"
  expect_clean_end "$layout, Ann"
  expect_record "$layout, Ann" $'Ann\r\n 1 \r\n'
  expect_owners "$layout, Ann" "$owner_of_ann:$group 664"
  play_as $cy $group "$(keys_scoring Cy 2)"
  expect_clean_end "$layout, Cy"
  expect_record "$layout, Cy" $'Cy\r\n 2 \r\n'
  expect_owners "$layout, Cy" "$owner_of_cy:$group 664"
  play_as $ann $group "$(keys_scoring Ann 3)"
  expect_clean_end "$layout, Ann again"
  expect_owners "$layout, Ann again" "$owner_of_ann:$group 664"
  play_as $dan "" "$(keys_scoring Dan 4)"
  expect_output "$layout, Dan" $'Highscore: 3  by Ann\r\n'
  expect_output "$layout, Dan" "Path/File access error in module NIVO"
  expect_record "$layout, Dan" $'Ann\r\n 3 \r\n'
  expect_owners "$layout, Dan" "$owner_of_ann:$group 664"
  expect_no_leftovers "$layout"
}

nw_case "a folder of the players' group"
install -d -o 0 -g $group -m 2775 scores
install -o 0 -g $group -m 664 "$template" scores/data.nxr
cd scores
play_in_turn "group folder" $ann $cy
cd ..

nw_case "a record of root's that the group may write"
install -d -o 0 -g 0 -m 755 installed
install -o 0 -g $group -m 664 "$template" installed/data.nxr
cd installed
play_in_turn "root's record" 0 0
cd ..

nw_case "a copy installed set-group-ID"
if findmnt -no OPTIONS --target "$others_bin" | grep -qw nosuid; then
  echo "note: the scratch folder is mounted nosuid; the set-group-ID copy is not tried"
else
  install -o 0 -g $group -m 2755 "$NINTHWISE" "$others_bin/ninthwise-setgid"
  # A record that only the group may read: the copy's group would read it.
  install -d -o 0 -g 0 -m 755 private
  install -o 0 -g $group -m 640 "$template" private/data.nxr
  cd private
  printf 'k' >"$io/keys"
  status=0
  setpriv --reuid=$dan --regid=$dan --groups=$dan "$others_bin/ninthwise-setgid" \
    <"$io/keys" >"$io/out" 2>"$io/err" || status=$?
  [ "$status" -eq 0 ] || nw_fail "set-group-ID copy: exit status $status"
  expect_output "set-group-ID copy" "Path/File access error in module NIVO"
  if grep -qF "Highscore" "$io/out"; then nw_fail "set-group-ID copy: it read the group's record"; fi
  cd ..
fi
nw_finish
