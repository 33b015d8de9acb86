#!/usr/bin/env bash
# The report's location names the program's call of the failing service, not
# the place inside the service that found the fault: two calls that fail in
# one service are told apart, one call that fails in two ways keeps its
# place, and every place is the same in every run.
source "$NINTHWISE_SOURCE/tests/support/common.bash"
nw_strict
nw_frozen_clock
nw_scratch
cd "$NW_DIR"

# At the frozen clock the first problem is 99 + 63, which 1 loses.
# name|the record file (- for none, / for a folder)|the keys, after which
# the input ends|the report's message|the group of calls: cases of one
# group fail in one call and share its location, the groups' differ.
cases=(
  'missing record|-||File not found|open'
  'record is a folder|/||Path/File access error|open'
  'empty record|||Input past end of file|name field'
  'record of a name only|Bob\r\n||Input past end of file|score field'
  'score out of range|Bob\r\n1E+40\r\n||Overflow|score field'
  'input ends at the name|Bob\r\n 5 \r\n|k|Input past end of file|name question'
  'input ends at the pick|Bob\r\n 5 \r\n|kAnn\rk|Input past end of file|pick'
  'input ends at the retry|Bob\r\n 5 \r\n|kAnn\rk1\r|Input past end of file|retry question'
)

# The location of the report of one run of a case, or nothing.
location_of() {
  local record=$1 keys=$2 message=$3
  rm -rf data.nxr
  case $record in
    -) ;;
    /) mkdir data.nxr ;;
    *) printf %b "$record" >data.nxr ;;
  esac
  printf %b "$keys" | nw_frozen timeout -s KILL 20 "$NINTHWISE" >out 2>/dev/null || true
  sed -n "s/^${message//\//\\/} in module NIVO     at address \([0-9A-F]\{4\}:[0-9A-F]\{4\}\)\r\$/\1/p" out
}

declare -A group_location
declare -A location_group
for entry in "${cases[@]}"; do
  IFS='|' read -r what record keys message group <<<"$entry"
  nw_case "$what"
  first=$(location_of "$record" "$keys" "$message")
  if [ -z "$first" ]; then
    nw_fail "no report of '$message' with a location:"
    od -c out | tail -n 6
    continue
  fi
  echo "at $first"
  again=$(location_of "$record" "$keys" "$message")
  nw_expect_equal "the location in a second run" "$first" "$again" || true
  if [ -n "${group_location[$group]:-}" ]; then
    nw_expect_equal "the location of the $group call" "${group_location[$group]}" "$first" || true
  elif [ -n "${location_group[$first]:-}" ]; then
    nw_fail "the $group call has the location $first of the ${location_group[$first]} call"
  else
    group_location[$group]=$first
    location_group[$first]=$group
  fi
done
nw_finish
