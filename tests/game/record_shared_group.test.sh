#!/usr/bin/env bash
# A record that the players of one group share, in a directory the group may
# write and whose new files do not take its group by themselves: each
# member's new record keeps the group and the permission bits, so the next
# member may replace it in turn.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
needs_other_players

group=1500

mkdir shared
chown 1001:"$group" shared
chmod 775 shared
chmod g-s shared
cd shared
printf 'Noname\r\n 0 \r\n' >data.nxr
chown 1001:"$group" data.nxr
chmod 664 data.nxr

# A member who does not own the record: it becomes the member's, and keeps
# the group.
play_as 1002 "$group" "$ann_scores_1"
expect_clean_end "second member"
expect_record "second member" $'Ann\r\n 1 \r\n'
expect_owners "second member" "1002:$group 664"

# So the next member may replace it too.
play_as 1003 "$group" $'kCy\rk2\r2\r1\rn\r'
expect_clean_end "third member"
expect_record "third member" $'Cy\r\n 2 \r\n'
expect_owners "third member" "1003:$group 664"
expect_no_leftovers "shared group"
nw_finish
