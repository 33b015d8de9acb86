#!/usr/bin/env bash
# A record file that may not be replaced, and a disk with no room for the
# new record, as root meets them: each gives its error at game over, and the
# old record stays whole. Mode bits do not stop root, so the refusals are an
# immutable file, capabilities dropped, a read-only mount and a full file
# system, the last two in a private mount namespace. A folder that takes no
# new file, or a record mounted on its own, still lets a record that may be
# written be rewritten in place.
self=$(realpath "$0")
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup

old=$'Noname\r\n 0 \r\n'

# A refusal: what, how the directory is prepared, the report, and the
# command the game runs under.
refused() {
  local what=$1 message=$2
  shift 2
  play "$ann_scores_1" "$@"
  expect_output "$what" "Your score is 1 "
  expect_output "$what" "$message in module NIVO"
  [ "$status" -eq 0 ] || nw_fail "$what: exit status $status"
  expect_record "$what" "$old"
}

# Saved all the same, into the record's own file.
saved_in_place() {
  local what=$1 inode
  shift
  printf '%s' "$old" >data.nxr
  inode=$(stat -c %i data.nxr)
  play "$ann_scores_1" "$@"
  [ "$status" -eq 0 ] || nw_fail "$what: exit status $status"
  if grep -qF "in module" "$io/out"; then nw_fail "$what: $(grep -F 'in module' "$io/out")"; fi
  expect_record "$what" $'Ann\r\n 1 \r\n'
  [ "$(stat -c %i data.nxr)" = "$inode" ] || nw_fail "$what: not rewritten in place"
}

if [ -z "${IN_PRIVATE_NAMESPACE:-}" ]; then
printf '%s' "$old" >data.nxr
if chattr +i data.nxr 2>/dev/null; then
  refused "immutable record" "Path/File access error"
  chattr -i data.nxr
  expect_no_leftovers "immutable record"
else
  echo "note: chattr +i is not supported here; the immutable record is not tried"
fi

if command -v setpriv >/dev/null && setpriv --bounding-set=-dac_override true 2>/dev/null; then
  drop=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner)
  chmod 444 data.nxr
  refused "read-only record without privileges" "Path/File access error" "${drop[@]}"
  chmod 644 data.nxr
  # A directory that takes no new file: the record, which may be written,
  # is rewritten in place.
  chmod 555 .
  saved_in_place "read-only directory without privileges" "${drop[@]}"
  chmod 755 .
  expect_no_leftovers "read-only directory"
else
  echo "note: setpriv cannot drop capabilities here; mode bits are not tried"
fi

# The rest runs again in a private mount namespace, where mounts cannot
# reach the host.
if nw_private_mounts_work; then
  IN_PRIVATE_NAMESPACE=1 unshare -m bash "$self" || nw_fail "in the private mount namespace"
else
  echo "note: no private mount namespace here; mounts are not tried"
fi
nw_finish
fi

mount --make-rprivate /

# The record alone mounted read-only: a write-protected medium.
printf '%s' "$old" >data.nxr
mount --bind data.nxr data.nxr
mount -o remount,bind,ro data.nxr
refused "record on a read-only mount" "Permission denied"
umount data.nxr
expect_no_leftovers "record on a read-only mount"

# The record alone mounted, as a container's volume: the rename over it is
# refused, and it is rewritten in place.
printf '%s' "$old" >data.nxr
mount --bind data.nxr data.nxr
saved_in_place "record mounted on its own"
umount data.nxr
expect_no_leftovers "record mounted on its own"

# The whole directory read-only.
mkdir ro
printf '%s' "$old" >ro/data.nxr
mount --bind ro ro
mount -o remount,bind,ro ro
(cd ro && refused "directory on a read-only mount" "Permission denied")
umount ro

# A full file system: the new record cannot be written.
mkdir full
mount -t tmpfs -o size=64k tmpfs full
cd full
printf '%s' "$old" >data.nxr
head -c 1000000 /dev/zero >filler 2>/dev/null || true
refused "full disk" "Disk full"
expect_no_leftovers "full disk" filler
cd ..
umount full

# No room for one more file: the new record cannot be created.
mount -t tmpfs -o size=1m,nr_inodes=3 tmpfs full
cd full
printf '%s' "$old" >data.nxr
touch filler 2>/dev/null || true
refused "full directory" "Too many files"
expect_no_leftovers "full directory" filler
cd ..
umount full
nw_finish
