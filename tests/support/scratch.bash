# The scratch folder's lifecycle, which a test never calls itself: making
# the folder and its guard, the frozen clock's state that goes with it, and
# removing the folder with everything the test left running, whichever way
# the test ended. A test calls nw_scratch (common.bash); guard.bash, the
# panes' shells (tmux.bash) and the suite's own checks use this directly.
#
# A test may be ended by SIGKILL (a CTest timeout, an interrupted run, the
# out-of-memory killer), which runs no trap. So each scratch folder has a
# guard: a process of its own session, outside the test's process tree, that
# watches the test's shell and, once it is gone, does what the exit would
# have done. A folder whose guard was killed too is removed by the next test
# that starts, once its owner is known to be gone.

NW_SUPPORT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# The library keeps its state in a semaphore and a shared-memory file in
# /dev/shm, named by the process that loads it first, and removes them only
# when that process exits normally: a program that ends by a signal or execs
# leaves them behind. So the scratch folder makes one pair, left in place by
# an exec, that every frozen program of the test shares (other players too,
# hence the modes); the folder's end removes it. A pair is named by a process
# number, which comes round again: the names are kept with the /dev/shm they
# are in (its mount namespace), so that an end seen from another namespace
# never removes a pair of the same names that belongs to someone else there.
nw_shm_namespace() { readlink /proc/self/ns/mnt; }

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
  printf '%s %s\n' "$(nw_shm_namespace)" "$sem" "$(nw_shm_namespace)" "$shm" >> "$NW_DIR/.frozen-clock"
  chmod 666 "/dev/shm/$sem" "/dev/shm/$shm" 2> /dev/null || true
  NW_FROZEN_ENV+=(FAKETIME_SHARED="$shared")
}

# Makes $NW_DIR, owned by this shell, and starts its guard; from here on
# everything the shell starts carries the folder's name.
nw_open_scratch() {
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
  # Its own session, its parent gone at once: neither a kill of the test's
  # process tree nor a signal to its group reaches it. Nothing of the test's
  # streams stays open in it, or the test's reader would wait for it.
  # Not marked as the test's (shell_test.bash), which would have it end
  # itself.
  setsid -f env -u NW_TEST bash "$NW_SUPPORT/guard.bash" "$NW_DIR" \
    < /dev/null > /dev/null 2>&1
  # Every program the test starts from here on carries the folder's name, by
  # which what it left running is found: its own background programs, its
  # tmux servers and what runs in their panes. A subshell forked from the
  # test's shell does not (its environment is the shell's as it began): it
  # carries the test's mark instead, where CTest ran the test.
  export NW_SCRATCH=$NW_DIR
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

# The processes that carry the folder DIR or the mark of its owner, the
# test that made it.
nw_processes_of() {
  local owner=
  nw_processes_with "NW_SCRATCH=$1"
  read -r owner 2> /dev/null < "$1/.owner" || return 0
  nw_processes_with "NW_TEST=$owner"
}

# Ends every tmux server with its socket in DIR/tmux (their panes hung up,
# as a closed terminal window does), then every other process that carries
# the folder or its test's mark; then removes DIR, the mounts below it
# first, deepest first, and any immutable flag a test set.
nw_remove_scratch() {
  local dir=$1 socket pid pids rounds=0
  [[ -n "$dir" && -d "$dir" ]] || return 0
  cd /
  # A server too busy to answer is killed with the rest.
  for socket in "$dir"/tmux/*; do
    if [[ -S "$socket" ]]; then timeout -s KILL 5 tmux -S "$socket" kill-server 2> /dev/null || true; fi
  done
  # Again until none is left: one may have been starting another while the
  # list was read. One killed counts once it has ended.
  while pids=$(nw_processes_of "$dir") && [[ -n "$pids" ]] && ((rounds++ < 100)); do
    for pid in $pids; do kill -KILL "$pid" 2> /dev/null || true; done
    sleep 0.05
  done
  awk -v d="$dir/" 'index($2, d) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r mount_point; do umount "$mount_point" 2> /dev/null || true; done
  chattr -R -i "$dir" 2> /dev/null || true
  if [[ -f "$dir/.frozen-clock" ]]; then
    local here namespace name
    here=$(nw_shm_namespace)
    while read -r namespace name; do
      if [[ "$namespace" == "$here" ]]; then rm -f "/dev/shm/$name"; fi
    done < "$dir/.frozen-clock"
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
