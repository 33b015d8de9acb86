#!/usr/bin/env bash
# Faults of the host while the record is read and while it is replaced: each
# is reported with its error, the exit status is 0, and the record file holds
# the old record or the new one whole, never anything else. The faults are
# real failures of the system calls, injected by strace at the moment they
# matter; a kill -9 at every system call of the replacement as well.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup
command -v strace >/dev/null || nw_skip "strace is not installed"
# A fault is injected at the n-th call of its name, which is the same call in
# every run only when the clock's library starts in an empty /dev/shm of its
# own; in the machine's, the files that killed runs leave change its calls,
# and this test's kills would leave more.
[ "${#private_shm[@]}" -gt 0 ] ||
  nw_skip "no private mount namespace for an empty /dev/shm (needs root)"

old=$'Noname\r\n 0 \r\n'
new=$'Ann\r\n 1 \r\n'

# Start-up: the record as the program finds it.
start_cases=(
  "missing|File not found in module NIVO     at address "
  "empty|Input past end of file in module NIVO     at address "
  "name only|Input past end of file in module"
  "directory|Path/File access error in module"
)
for entry in "${start_cases[@]}"; do
  what=${entry%%|*}
  message=${entry#*|}
  rm -rf data.nxr
  case $what in
    empty) : >data.nxr ;;
    "name only") printf 'Bob\r\n' >data.nxr ;;
    directory) mkdir data.nxr ;;
  esac
  play "$ann_scores_1"
  expect_output "start with $what record" "$message"
  [ "$status" -eq 0 ] || nw_fail "start with $what record: exit status $status"
  grep -q "Highscore" "$io/out" && nw_fail "start with $what record: the title was shown"
  [ "$what" = missing ] && [ -e data.nxr ] && nw_fail "a missing record was created"
done
rm -rf data.nxr

# One undisturbed run, traced: where each system call of the replacement
# falls among the calls of its name.
printf '%s' "$old" >data.nxr
play "$ann_scores_1" strace -f -y -qq -o "$io/trace"
expect_record "traced run" "$new"

# The n-th call of that name, for the first trace line matching the pattern
# (or, for a pattern that starts with !, not matching the rest); a pattern
# ending in @2 names the second such line.
occurrence() {
  local name=$1 pattern=$2 negate=0 match=1
  if [ "${pattern:0:1}" = "!" ]; then
    negate=1
    pattern=${pattern:1}
  fi
  if [[ $pattern =~ ^(.*)@([0-9]+)$ ]]; then
    pattern=${BASH_REMATCH[1]}
    match=${BASH_REMATCH[2]}
  fi
  awk -v name="$name" -v pattern="$pattern" -v negate="$negate" -v wanted="$match" '
    { call = $2; sub(/\(.*/, "", call) }
    call == name { count++; if (($0 ~ pattern) != negate && ++found == wanted) { print count; exit } }' \
    "$io/trace"
}

# Injected failures: syscall, pattern of the call, error, expected report, and
# which record must be there afterwards. Only calls whose place among the
# calls of their name is the same in every run are failed this way: the
# program's output makes its writes and closes vary with the host's load, so
# a disk that fills while the new record is written is a real full file
# system in record_refusals.
fault_cases=(
  "openat|\\.data\\.nxr\\.new-.*O_CREAT|ENOSPC|Too many files|old"
  "openat|\"data\\.nxr\", O_RDWR|EROFS|Permission denied|old"
  "openat|\"data\\.nxr\", O_RDWR|ETXTBSY|Permission denied|old"
  "renameat|\\.data\\.nxr\\.new-|EIO|Device I/O error|old"
  "fchmod|\\.data\\.nxr\\.new-|EPERM|Path/File access error|old"
  "fsync|\\.data\\.nxr\\.new-|EIO|Device fault|old"
  "fsync|\\.data\\.nxr\\.new-|ENOSPC|Disk full|old"
  "renameat|\\.data\\.nxr\\.new-|ENOSPC|Too many files|old"
  # The record read again under the lock fails: the save ends there, and a
  # lower score never takes the place of a record it could not see.
  "read|data\\.nxr>@2|EIO|Device I/O error|old"
  "fcntl|data\\.nxr>, F_DUPFD_CLOEXEC|EMFILE|Too many files|old"
  # The new record is in place; that it may not be on the disk yet is still
  # reported.
  "fsync|!data\\.nxr|EIO|Device fault|new"
  # Refusals of the new file beside the record or of the rename over it,
  # where the record itself may still be written: it is rewritten in place,
  # with no report.
  "openat|\\.data\\.nxr\\.new-.*O_CREAT|EACCES|-|in place"
  "openat|\\.data\\.nxr\\.new-.*O_CREAT|EPERM|-|in place"
  "openat|\\.data\\.nxr\\.new-.*O_CREAT|EROFS|-|in place"
  "renameat|\\.data\\.nxr\\.new-|EACCES|-|in place"
  "renameat|\\.data\\.nxr\\.new-|EPERM|-|in place"
  "renameat|\\.data\\.nxr\\.new-|EBUSY|-|in place"
  "renameat|\\.data\\.nxr\\.new-|EXDEV|-|in place"
)
# A lock on the record that another save never gives back: the save gives
# up after a few seconds.
mkdir held
cd held
printf '%s' "$old" >data.nxr
nw_hold_record_lock
play "$ann_scores_1"
expect_output "record locked for good" "Permission denied in module NIVO"
[ "$status" -eq 0 ] || nw_fail "record locked for good: exit status $status"
expect_record "record locked for good" "$old"
expect_no_leftovers "record locked for good"
cd ..
rm -rf held

for entry in "${fault_cases[@]}"; do
  IFS='|' read -r call pattern error message after <<<"$entry"
  what="$error on $call ($pattern)"
  when=$(occurrence "$call" "$pattern")
  if [ -z "$when" ]; then
    nw_fail "$what: no such call in the trace"
    continue
  fi
  printf '%s' "$old" >data.nxr
  inode=$(stat -c %i data.nxr)
  play "$ann_scores_1" strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:error=$error:when=$when"
  [ "$status" -eq 0 ] || nw_fail "$what: exit status $status"
  if [ "$message" = - ]; then
    if grep -qF "in module" "$io/out"; then nw_fail "$what: $(grep -F 'in module' "$io/out")"; fi
  else
    expect_output "$what" "$message in module NIVO"
  fi
  case $after in
    old) expect_record "$what" "$old" ;;
    new) expect_record "$what" "$new" ;;
    "in place")
      expect_record "$what" "$new"
      [ "$(stat -c %i data.nxr)" = "$inode" ] || nw_fail "$what: not rewritten in place"
      ;;
  esac
  expect_no_leftovers "$what"
done

# A kill -9 at each system call from the first look at the record after it
# was loaded to a few calls after the last: the record is always one of the
# two, whole.
trace=$io/trace
loaded=$(grep -n -m1 -E '^[0-9]+ +close\([0-9]+<[^>]*/data\.nxr>\)' "$trace" | cut -d: -f1 || true)
first=$(awk -v after="${loaded:-0}" 'NR > after && /data\.nxr/ { print NR; exit }' "$trace")
last=$(grep -n -E 'data\.nxr' "$trace" | tail -n1 | cut -d: -f1 || true)
if [ -z "$loaded" ] || [ -z "$first" ] || [ -z "$last" ]; then
  nw_fail "the replacement is not in the trace"
  grep -E 'data\.nxr' "$trace" | head -n 20
  nw_finish
fi
saw_old=0
saw_new=0
left_over=0
killed=0
runs=0
for line in $(seq "$first" $((last + 3))); do
  call=$(sed -n "${line}p" "$trace" | awk '{ c = $2; sub(/\(.*/, "", c); print c }')
  [[ $call =~ ^[a-z_0-9]+$ ]] || continue
  # The C library asks for randomness a varying number of times, so a count
  # of these calls names no fixed moment.
  [ "$call" = getrandom ] && continue
  when=$(awk -v name="$call" -v stop="$line" '
    { c = $2; sub(/\(.*/, "", c) } c == name { n++ } NR == stop { print n; exit }' "$trace")
  printf '%s' "$old" >data.nxr
  rm -f .data.nxr.new-*
  play "$ann_scores_1" strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$when"
  runs=$((runs + 1))
  # A call that the load moved past the end of the run kills nothing.
  [ "$status" -eq 137 ] && killed=$((killed + 1))
  case "$(record_bytes)" in
    "$(bytes_of "$old")") saw_old=$((saw_old + 1)) ;;
    "$(bytes_of "$new")") saw_new=$((saw_new + 1)) ;;
    *) nw_fail "kill at $call #$when: record file is$(record_bytes)" ;;
  esac
  # The new file of a save killed before its rename is removed by the next
  # save.
  if compgen -G '.data.nxr.new-*' >/dev/null; then
    left_over=$((left_over + 1))
    printf '%s' "$old" >data.nxr
    play "$ann_scores_1"
    expect_record "save after a kill at $call #$when" "$new"
    expect_no_leftovers "save after a kill at $call #$when"
  fi
done
rm -f .data.nxr.new-*
[ "$saw_old" -gt 0 ] && [ "$saw_new" -gt 0 ] ||
  nw_fail "kills left the old record $saw_old times and the new one $saw_new times"
[ $((killed * 2)) -ge "$runs" ] || nw_fail "only $killed of $runs runs were killed"
echo "kills: $killed of $runs runs, old record $saw_old times, new record $saw_new times," \
  "a new file left $left_over times"
nw_finish
