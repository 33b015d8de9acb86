#!/bin/bash
# Run by CTest after every shell test of the suite: nothing of the suite is
# left, no process started with this build's program in NINTHWISE (as CTest
# starts every shell test, and so all they start) and no scratch folder of
# this build's. A guard may still be ending what it watched, so this waits a
# little first.
source "$NINTHWISE_SOURCE/tests/support/common.bash"

# Not the one that started this check, should it carry the program too.
left_processes() { nw_processes_with "NINTHWISE=$NINTHWISE" "$PPID"; }
left_folders() {
  local dir program
  for dir in "${TMPDIR:-/tmp}"/ninthwise-test.*; do
    { read -r _ && read -r program; } 2> /dev/null < "$dir/.owner" || continue
    [[ "$program" == "$NINTHWISE" ]] && echo "$dir"
  done
}
nothing_left() { [[ -z "$(left_processes)$(left_folders)" ]]; }

nw_case "nothing of the suite left after it"
if ! nw_poll 15 nothing_left; then
  for pid in $(left_processes); do
    # One that ended since it was listed is not left.
    if process=$(ps -o pid=,user=,args= -p "$pid"); then nw_fail "process left: $process"; fi
  done
  for dir in $(left_folders); do nw_fail "folder left: $dir"; done
fi
nw_finish
