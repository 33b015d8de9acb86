# What every shell test and bench/run share: skipping, failing and polling,
# the frozen clock, and a scratch folder that goes with its test however the
# test ends.
#
#   nw_skip REASON           Exit 77, which CTest reports as skipped.
#   nw_case NAME             Name the case that the failures below belong to.
#   nw_fail MESSAGE          Report a failure of the current case (goes on).
#   nw_expect_equal WHAT EXPECTED ACTUAL
#   nw_finish                Exit 0 if nothing failed, else 1.
#   nw_poll S COMMAND...     Run COMMAND every $NW_POLL seconds until it
#                            succeeds; a failure status once S seconds pass.
#   nw_wait_gone PID [S]     Poll until process PID no longer exists.
#
#   nw_frozen_clock          Find the clock's library (skip without it) and
#                            set NW_FROZEN_ENV, the variables that freeze the
#                            clock of a program: `env "${NW_FROZEN_ENV[@]}"
#                            PROGRAM`, or nw_frozen PROGRAM... After
#                            nw_scratch, every such program shares the
#                            library's state in /dev/shm, which goes with the
#                            folder (nw_share_clock).
#
#   nw_scratch               Make the scratch folder $NW_DIR and start its
#                            guard. On exit the folder goes, with every mount
#                            below it, every tmux server whose socket is in
#                            $NW_DIR/tmux/, and every process the test started
#                            that still runs. Call once per script.
#   nw_on_exit COMMAND       Run COMMAND on exit, before the folder goes.
#   nw_private_mounts_work   Whether a private mount namespace with a mount
#                            in it works here (a skip's reason if not).
#
# Every helper is safe under `set -e`.
#
# A test may be ended by SIGKILL (a CTest timeout, an interrupted run, the
# out-of-memory killer), which runs no trap. So each scratch folder has a
# guard: a process of its own session, outside the test's process tree, that
# watches the test's shell and, once it is gone, does what the exit would
# have done. A folder whose guard was killed too is removed by
# the next test that starts, once its owner is known to be gone.

NW_SUPPORT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
NW_TIMEOUT=${NW_TIMEOUT:-10}
NW_POLL=${NW_POLL:-0.05}
NW_FAILURES=0
NW_CASE=""
NW_ON_EXIT=()
NW_FROZEN_ENV=()

nw_skip() {
  echo "skipped: $1"
  exit 77
}

nw_case() {
  NW_CASE=$1
  echo "== $1"
}

nw_fail() {
  echo "FAIL [$NW_CASE]: $1" >&2
  NW_FAILURES=$((NW_FAILURES + 1))
}

nw_expect_equal() {
  if [[ "$2" != "$3" ]]; then
    nw_fail "$1: expected \"$2\", got \"$3\""
    return 1
  fi
}

nw_finish() {
  if ((NW_FAILURES > 0)); then
    echo "$NW_FAILURES failure(s)"
    exit 1
  fi
  echo "all passed"
  exit 0
}

nw_poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if ((SECONDS >= deadline)); then return 1; fi
    sleep "$NW_POLL"
  done
}

nw_process_gone() { ! kill -0 "$1" 2> /dev/null; }

nw_wait_gone() { nw_poll "${2:-$NW_TIMEOUT}" nw_process_gone "$1"; }

# The time is half a hundredth past a whole hundredth, since the library can
# give a time such as .07 back as .0699999, and the game keeps whole
# hundredths. The monotonic clock still runs, so waits and the end of an
# unfinished escape sequence take their real time.
nw_frozen_clock() {
  local library
  library=$(ls /usr/lib/*/faketime/libfaketime.so.1 2> /dev/null | head -n 1 || true)
  [[ -n "$library" ]] || nw_skip "libfaketime is not installed"
  NW_FROZEN_ENV=(LD_PRELOAD="$library" FAKETIME='2026-12-23 12:34:56.505' TZ=UTC
    DONT_FAKE_MONOTONIC=1)
  if [[ -n "${NW_DIR:-}" ]]; then nw_share_clock; fi
}

# The library keeps its state in a semaphore and a shared-memory file in
# /dev/shm, named by the process that loads it first, and removes them only
# when that process exits normally: a program that ends by a signal or execs
# leaves them behind. So the scratch folder makes one pair, left in place by
# an exec, that every frozen program of the test shares (other players too,
# hence the modes); the folder's end removes it.
nw_share_clock() {
  local shared sem shm
  [[ " ${NW_FROZEN_ENV[*]} " != *" FAKETIME_SHARED="* ]] || return 0
  # A name already taken (left by a program killed earlier whose number
  # this one now has) makes none: a few tries, each a new process number.
  for _ in 1 2 3 4 5; do
    shared=$(env "${NW_FROZEN_ENV[@]}" sh -c 'printf %s "$FAKETIME_SHARED"; exec true')
    [[ "$shared" != "/faketime_sem_"*" /faketime_shm_"* ]] || break
  done
  [[ "$shared" == "/faketime_sem_"*" /faketime_shm_"* ]] || return 0
  sem=sem.${shared%% *} shm=${shared#* }
  sem=${sem/\//} shm=${shm#/}
  printf '%s\n' "$sem" "$shm" >> "$NW_DIR/.frozen-clock"
  chmod 666 "/dev/shm/$sem" "/dev/shm/$shm" 2> /dev/null || true
  NW_FROZEN_ENV+=(FAKETIME_SHARED="$shared")
}

nw_frozen() { env "${NW_FROZEN_ENV[@]}" "$@"; }

# Whether a private mount namespace works here as the tests use one: a
# tmpfs mounted in it (root, unshare and mount needed). Call after
# nw_scratch; the mount is made on the scratch folder, in the namespace only.
nw_private_mounts_work() {
  command -v unshare > /dev/null && command -v mount > /dev/null &&
    unshare -m -- sh -c 'mount -t tmpfs -o size=1m tmpfs "$1"' check "$NW_DIR" 2> /dev/null
}

# ---------------------------------------------------------------- scratch

# Sets NW_IDENTITY to "PID START": a process and the time it started, which
# tells it from a later process given the same number. Builtins only, into a
# variable: a guard asks this every second.
nw_identity() {
  local stat fields
  NW_IDENTITY=
  read -r stat 2> /dev/null < "/proc/$1/stat" || return 1
  read -r -a fields <<< "${stat##*) }"
  # A process that has ended but is not yet waited for (a zombie, as a
  # killed test may stay when its reaper is gone too) is gone.
  [[ "${fields[0]}" != [ZX] ]] || return 1
  NW_IDENTITY="$1 ${fields[19]}"
}

nw_scratch() {
  command -v setsid > /dev/null || nw_skip "setsid is not installed"
  local base=${TMPDIR:-/tmp}
  nw_sweep "$base"
  NW_DIR=$(mktemp -d "$base/ninthwise-test.XXXXXX")
  mkdir "$NW_DIR/tmux"
  nw_identity $$
  # The owner, and the program under test, by which the check after the
  # whole suite knows the folders of its build. Put in place whole: another
  # test's sweep must never read it half written and take the owner as gone.
  printf '%s\n' "$NW_IDENTITY" "${NINTHWISE:-}" > "$NW_DIR/.owner.new"
  mv "$NW_DIR/.owner.new" "$NW_DIR/.owner"
  trap nw_exit EXIT
  # Its own session, its parent gone at once: neither a kill of the test's
  # process tree nor a signal to its group reaches it. Nothing of the test's
  # streams stays open in it, or the test's reader would wait for it.
  setsid -f bash "$NW_SUPPORT/guard.bash" "$NW_DIR" \
    < /dev/null > /dev/null 2>&1
  # Everything the test starts from here on carries the folder's name, by
  # which what it left running is found: its own background processes, its
  # tmux servers and what runs in their panes.
  export NW_SCRATCH=$NW_DIR
  if ((${#NW_FROZEN_ENV[@]})); then nw_share_clock; fi
}

nw_on_exit() { NW_ON_EXIT+=("$1"); }

# Another process that reads the current folder and its record data.nxr and
# never lets go: shared locks on both, held until the test ends, so that a
# save of the record waits for its lock. Returns once the locks are held.
nw_hold_record_lock() {
  (
    exec 8< . 9< data.nxr
    flock -s 8
    flock -s 9
    exec sleep 300
  ) &
  # Killed by its id.
  nw_on_exit "kill $! 2> /dev/null || true"
  nw_poll 5 bash -c '! flock -n -x data.nxr true' || nw_fail "the reader took no lock"
}

# On the test's own exit: what it registered, then the folder and whatever
# the test left running.
nw_exit() {
  local status=$? command
  for command in "${NW_ON_EXIT[@]}"; do eval "$command"; done
  nw_remove_scratch "$NW_DIR"
  exit "$status"
}

# The processes whose environment holds VARIABLE=VALUE (the one given as
# the first argument), but this shell and the PIDs named after it. Read
# with builtins: a machine has hundreds of processes.
nw_processes_with() {
  local entry=$1 environ pid variable
  local -a variables
  shift
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [[ " $* $$ $BASHPID " == *" $pid "* ]]; then continue; fi
    mapfile -d '' -t variables 2> /dev/null < "$environ" || continue
    for variable in "${variables[@]}"; do
      if [[ "$variable" == "$entry" ]]; then
        echo "$pid"
        break
      fi
    done
  done
}

# Ends every tmux server with its socket in DIR/tmux (their panes hung up,
# as a closed terminal window does), then every other process that carries
# the folder; then removes DIR, the mounts below it first, deepest first,
# and any immutable flag a test set.
nw_remove_scratch() {
  local dir=$1 socket pid
  [[ -n "$dir" && -d "$dir" ]] || return 0
  cd /
  for socket in "$dir"/tmux/*; do
    if [[ -S "$socket" ]]; then tmux -S "$socket" kill-server 2> /dev/null || true; fi
  done
  for pid in $(nw_processes_with "NW_SCRATCH=$dir"); do
    kill -KILL "$pid" 2> /dev/null || true
  done
  awk -v d="$dir/" 'index($2, d) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r mount_point; do umount "$mount_point" 2> /dev/null || true; done
  chattr -R -i "$dir" 2> /dev/null || true
  if [[ -f "$dir/.frozen-clock" ]]; then
    while read -r name; do rm -f "/dev/shm/$name"; done < "$dir/.frozen-clock"
  fi
  rm -rf "$dir"
}

# Whether the process named in the owner file of DIR still runs.
nw_owner_alive() {
  local owner
  read -r owner 2> /dev/null < "$1/.owner" || return 1
  nw_identity "${owner%% *}" && [[ "$NW_IDENTITY" == "$owner" ]]
}

# Removes the scratch folders under BASE of this user whose owner is gone.
nw_sweep() {
  local dir
  for dir in "$1"/ninthwise-test.*; do
    [[ -O "$dir" && -f "$dir/.owner" ]] || continue
    nw_owner_alive "$dir" || nw_remove_scratch "$dir"
  done
}
