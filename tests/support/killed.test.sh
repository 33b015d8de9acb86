#!/bin/bash
# A shell test and its CTest killed mid-way with SIGKILL, which runs no trap
# of theirs, leave nothing behind: no process, no scratch folder, no tmux
# server; nor does a test that ends with a helper still running. Each test
# (the victim) runs in a CTest of its own, with its scratch folders in a
# folder of this test's: the line editor's test, for a game in a pane, and
# a test whose helpers, a sleep and a reader of a pipe, run in the
# background.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup
command -v ctest > /dev/null || nw_skip "ctest is not installed"

victim_tmp="$NW_DIR/victim-tmp"
victim_build="$NW_DIR/victim-build"
mkdir -p "$victim_tmp" "$victim_build"
# The helpers' test: started, it says so, then waits for what never comes.
helpers_test="$NW_DIR/helpers.test.sh"
cat > "$helpers_test" << 'END'
source "$NINTHWISE_SOURCE/tests/support/common.bash"
nw_scratch
mkfifo "$NW_DIR/never"
# Away from the test's output, which CTest would otherwise wait for: a
# sleep, a reader of a pipe, a loop that spins, and a sleep whose parent has
# gone, out of the test's process tree.
sleep 300 > /dev/null 2>&1 &
cat "$NW_DIR/never" > /dev/null 2>&1 &
(while :; do :; done) > /dev/null 2>&1 &
(sleep 300 > /dev/null 2>&1 &)
: > "$NW_DIR/started"
[[ "${1:-}" == wait ]] && nw_poll 300 false
exit 0
END

# write_victim [--timeout S] SCRIPT ARGUMENTS...: the victim's CTest runs
# that script as the suite's CTest runs a shell test, with a time limit of
# S seconds if given.
write_victim() {
  local limit=
  if [[ "$1" == --timeout ]]; then
    limit="TIMEOUT $2"
    shift 2
  fi
  cat > "$victim_build/CTestTestfile.cmake" << END
add_test(victim bash $NINTHWISE_SOURCE/tests/support/shell_test.bash $*)
set_tests_properties(victim PROPERTIES $limit ENVIRONMENT
  "NINTHWISE=$NINTHWISE;NINTHWISE_SOURCE=$NINTHWISE_SOURCE;TMPDIR=$victim_tmp")
END
}

# The processes that carry the victim's TMPDIR: all it started, tmux servers
# and panes included.
victim_processes() { nw_processes_with "TMPDIR=$victim_tmp"; }
# The victim's scratch folders.
victim_folders() { ls -A "$victim_tmp"; }
# The frozen clock's shared state that the victim's folder made, in /dev/shm.
victim_clock=()
victim_clock_gone() {
  local name
  for name in "${victim_clock[@]}"; do [[ ! -e "/dev/shm/$name" ]] || return 1; done
}
nothing_left() {
  [[ -z "$(victim_processes)" && -z "$(victim_folders)" ]] && victim_clock_gone
}

# start_victim FILE: starts the victim and waits until FILE (a pattern,
# under its scratch folder) exists; sets victim_ctest, victim_shell (the test's shell,
# the child of ctest) and victim_dir.
start_victim() {
  ctest --test-dir "$victim_build" > "$NW_DIR/victim.log" 2>&1 &
  victim_ctest=$!
  victim_started() {
    victim_dir=$(ls -d "$victim_tmp"/ninthwise-test.* 2> /dev/null | head -n 1)
    [[ -n "$victim_dir" ]] && compgen -G "$victim_dir/$1" > /dev/null
  }
  nw_poll 20 victim_started "$1" || {
    nw_fail "the victim did not start"
    cat "$NW_DIR/victim.log" >&2
    return 1
  }
  victim_shell=$(pgrep -P "$victim_ctest")
  victim_clock=()
  # Those in this /dev/shm: one of the victim's own goes with its last
  # process anyway.
  local namespace name here
  here=$(nw_shm_namespace)
  [[ -f "$victim_dir/.frozen-clock" ]] || return 0
  while read -r namespace name; do
    if [[ "$namespace" == "$here" ]]; then victim_clock+=("$name"); fi
  done < "$victim_dir/.frozen-clock"
}

show_left() {
  local pid
  for pid in $(victim_processes); do ps -o pid=,ppid=,sid=,args= -p "$pid"; done >&2
  victim_folders >&2
  victim_clock_gone || echo "the frozen clock's state: ${victim_clock[*]}" >&2
}

expect_nothing_left() {
  nw_poll 15 nothing_left && return 0
  nw_fail "left behind: $1"
  show_left
  # What this test started goes anyway.
  for pid in $(victim_processes); do kill -KILL "$pid" 2> /dev/null; done
  rm -rf "${victim_tmp:?}"/*
}

# The clock's library names its state in /dev/shm by the process that
# loads it first and removes it only when that process exits normally; a
# program on the frozen clock shares its folder's state instead, so one
# killed leaves none of its own.
nw_case "a program on the frozen clock killed leaves nothing in /dev/shm"
# A name there already is another process's, which had this number before.
declare -A shm_before=()
for name in /dev/shm/*faketime_s[eh]m_*; do shm_before[$name]=1; done
(exec env "${NW_FROZEN_ENV[@]}" sh -c 'kill -KILL $$') &
frozen=$!
wait "$frozen" 2> /dev/null || true
for name in "sem.faketime_sem_$frozen" "faketime_shm_$frozen"; do
  if [[ -e "/dev/shm/$name" && -z "${shm_before[/dev/shm/$name]:-}" ]]; then
    nw_fail "left behind: /dev/shm/$name"
    rm -f "/dev/shm/$name"
  fi
done
# Where /dev/shm takes no file of this user's, the library keeps no state.
if [[ -w /dev/shm && ! -s "$NW_DIR/.frozen-clock" ]]; then
  nw_fail "the folder made no shared state of the clock"
fi

# The library names its state by the process number of the program that
# makes it, and numbers come round again: names that killed programs left
# under the numbers a test's first frozen program may get, as a busy machine
# gathers them, must not leave the test without the state its programs
# share. Where this test has a /dev/shm of its own to fill with such names.
nw_case "names left in /dev/shm under the next process numbers"
if [[ "$(nw_shm_namespace)" != "$(readlink "/proc/$PPID/ns/mnt" 2> /dev/null)" ]]; then
  clock_test="$NW_DIR/clock.test.sh"
  cat > "$clock_test" << 'END'
source "$NINTHWISE_SOURCE/tests/support/common.bash"
nw_frozen_clock
nw_scratch
[[ -s "$NW_DIR/.frozen-clock" ]] && : > "$TMPDIR/shared"
END
  write_victim "$clock_test"
  next=$(sh -c 'echo $$')
  for ((pid = next; pid < next + 3000; pid++)); do
    : > "/dev/shm/sem.faketime_sem_$pid"
    : > "/dev/shm/faketime_shm_$pid"
  done
  ctest --test-dir "$victim_build" > "$NW_DIR/victim.log" 2>&1
  for ((pid = next; pid < next + 3000; pid++)); do
    rm -f "/dev/shm/sem.faketime_sem_$pid" "/dev/shm/faketime_shm_$pid"
  done
  [[ -e "$victim_tmp/shared" ]] || nw_fail "the test made no shared state of the clock"
  rm -f "$victim_tmp/shared"
fi

write_victim "$NINTHWISE_SOURCE/tests/editor/line_editor.test.sh"

nw_case "the test and its ctest killed while the game runs in its pane"
if start_victim ".run-*/pid"; then
  kill -KILL "$victim_shell" "$victim_ctest"
  wait "$victim_ctest" 2> /dev/null
  expect_nothing_left "after the kill"
fi

# A guard killed too (a kill of everything, the machine's power): the next
# test to start ends the servers in the folder and removes it.
nw_case "the test, its ctest and its folder's guard killed: the next test's start removes the rest"
if start_victim ".run-*/pid"; then
  guard=
  for pid in $(victim_processes); do
    grep -q guard.bash "/proc/$pid/cmdline" 2> /dev/null && guard=$pid
  done
  [[ -n "$guard" ]] || nw_fail "no guard of the victim's folder"
  kill -KILL $guard "$victim_shell" "$victim_ctest"
  wait "$victim_ctest" 2> /dev/null
  # A kill takes effect a little later; a shell ended but not yet waited
  # for counts as gone.
  shell_gone() { ! nw_identity "$victim_shell"; }
  nw_poll 10 shell_gone || nw_fail "the victim's shell outlived SIGKILL"
  [[ -d "$victim_dir" ]] || nw_fail "the folder went with no guard to remove it"
  nw_sweep "$victim_tmp"
  expect_nothing_left "after the next test's start"
fi

nw_case "the test and its ctest killed while its helpers run"
write_victim "$helpers_test" wait
if start_victim started; then
  kill -KILL "$victim_shell" "$victim_ctest"
  wait "$victim_ctest" 2> /dev/null
  expect_nothing_left "after the kill"
fi

# CTest killed alone, as when the run it belongs to is interrupted: the test
# goes with it, though nothing signalled the test itself.
nw_case "the ctest killed while its test's helpers run"
if start_victim started; then
  kill -KILL "$victim_ctest"
  wait "$victim_ctest" 2> /dev/null
  expect_nothing_left "after the kill"
fi

nw_case "a test ended by its ctest's time limit while its helpers run"
write_victim --timeout 3 "$helpers_test" wait
if start_victim started; then
  wait "$victim_ctest" 2> /dev/null
  grep -q "Timeout" "$NW_DIR/victim.log" || nw_fail "the victim did not reach its time limit"
  expect_nothing_left "after the time limit"
fi

nw_case "a test that ends with its helpers still running"
write_victim "$helpers_test"
if ctest --test-dir "$victim_build" > "$NW_DIR/victim.log" 2>&1; then
  expect_nothing_left "after its end"
else
  nw_fail "the victim failed"
  cat "$NW_DIR/victim.log" >&2
fi

nw_finish
