#!/usr/bin/env bash
# A record that the players of one group share, in a directory the group may
# write and whose new files do not take its group by themselves: each
# member's new record keeps the group and the permission bits, so the next
# member may replace it in turn. The players are bare numeric ids, made only
# for the runs of the program; no user or group is added to the system.
source "$NINTHWISE_SOURCE/tests/files/record_support.sh"
command -v setpriv >/dev/null || skip "setpriv is not installed"
[ "$(id -u)" -eq 0 ] || skip "playing as other users needs root"

group=1500
# Plays as that user, a member of the group and of nothing else, as play
# does. The clock's library is loaded into the game only: loaded into setpriv
# as well, it would make its files as root and then fail to open them as the
# player.
play_as() {
  local user=$1 keys=$2
  printf '%s' "$keys" >"$io/keys"
  status=0
  ("${private_shm[@]}" setpriv --reuid="$user" --regid="$user" --groups="$group" \
    "${frozen_clock[@]}" "$NINTHWISE" <"$io/keys" >"$io/out" 2>"$io/err"
    exit $?) 2>/dev/null || status=$?
}

expect_owners() {
  local what=$1 expected=$2 actual
  actual=$(stat -c '%u:%g %a' data.nxr)
  [ "$actual" = "$expected" ] || fail "$what: record is $actual, expected $expected"
}

expect_clean_end() {
  local what=$1
  [ "$status" -eq 0 ] || fail "$what: exit status $status"
  if grep -qF "in module" "$io/out"; then fail "$what: $(grep -F 'in module' "$io/out")"; fi
}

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
play_as 1002 "$ann_scores_1"
expect_clean_end "second member"
expect_record "second member" $'Ann\r\n 1 \r\n'
expect_owners "second member" "1002:$group 664"

# So the next member may replace it too.
play_as 1003 $'kCy\rk2\r2\r1\rn\r'
expect_clean_end "third member"
expect_record "third member" $'Cy\r\n 2 \r\n'
expect_owners "third member" "1003:$group 664"
expect_no_leftovers "shared group"
finish
