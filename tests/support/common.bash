# What every shell test and bench/run call: skipping, failing and polling,
# the frozen clock, and a scratch folder that goes with its test however the
# test ends. Sourcing this defines functions and changes nothing else; a
# second source keeps what the first counted.
#
#   nw_strict                Stop the test at the first command that fails
#                            (set -euo pipefail), reported as a failure of
#                            the current case with its line.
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
#                            folder.
#
#   nw_scratch               Make the scratch folder $NW_DIR and start its
#                            guard. On exit the folder goes, with every mount
#                            below it, every tmux server whose socket is in
#                            $NW_DIR/tmux/, and every process the test started
#                            that still runs. Call once per script, before
#                            starting anything that may outlive the test.
#   nw_on_exit COMMAND       Run COMMAND on exit, before the folder goes.
#   nw_private_mounts_work   Whether a private mount namespace with a mount
#                            in it works here (a skip's reason if not).
#   nw_hold_record_lock [reader [COMMAND...]]
#                            Another process that holds the lock of the
#                            current folder's data.nxr as a stopped save
#                            would, or as a mere reader of it can; its
#                            process id in NW_LOCK_HOLDER.
#
# Every helper is safe under `set -e`. How the folder goes is scratch.bash's.

[[ -z "${NW_COMMON_SOURCED:-}" ]] || return 0
NW_COMMON_SOURCED=1
source "$(dirname "${BASH_SOURCE[0]}")/scratch.bash"
NW_TIMEOUT=${NW_TIMEOUT:-10}
NW_POLL=${NW_POLL:-0.05}
NW_FAILURES=0
NW_CASE=""
NW_ON_EXIT=()
NW_FROZEN_ENV=()

nw_strict() {
  set -euo pipefail
  trap 'nw_fail "stopped at line $LINENO: $BASH_COMMAND"' ERR
}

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

nw_frozen() { env "${NW_FROZEN_ENV[@]}" "$@"; }

# Whether a private mount namespace works here as the tests use one: a
# tmpfs mounted in it (root, unshare and mount needed). Call after
# nw_scratch; the mount is made on the scratch folder, in the namespace only.
nw_private_mounts_work() {
  command -v unshare > /dev/null && command -v mount > /dev/null &&
    unshare -m -- sh -c 'mount -t tmpfs -o size=1m tmpfs "$1"' check "$NW_DIR" 2> /dev/null
}

nw_scratch() {
  command -v setsid > /dev/null || nw_skip "setsid is not installed"
  nw_open_scratch
  trap nw_exit EXIT
  if ((${#NW_FROZEN_ENV[@]})); then nw_share_clock; fi
}

nw_on_exit() { NW_ON_EXIT+=("$1"); }

# Another process that holds the lock of the record data.nxr in the current
# folder as a save does, and never lets go (a save stopped half-way): a
# write lock, held until the test ends, so that a save of the record waits
# for it. With the argument "reader", a process that may only read the
# record and holds every lock it can take on it instead: a shared and an
# exclusive one of flock's kind cannot both be had, so the exclusive one,
# and a read lock. Any further arguments are a command it runs under
# (setpriv ...). Returns once the locks are held.
nw_hold_record_lock() {
  local how=${1:-save} held=$NW_DIR/.lock-held.$RANDOM python
  shift || true
  # The system's own, which other users may run too.
  python=$(PATH=/usr/bin:/bin:$PATH command -v python3)
  "$@" "$python" -c '
import fcntl, os, sys, time
how = sys.argv[1]
record = os.open("data.nxr", os.O_RDWR if how == "save" else os.O_RDONLY)
if how == "save":
    fcntl.lockf(record, fcntl.LOCK_EX | fcntl.LOCK_NB)
else:
    fcntl.flock(record, fcntl.LOCK_EX | fcntl.LOCK_NB)
    fcntl.lockf(record, fcntl.LOCK_SH | fcntl.LOCK_NB)
os.write(3, b"held")
time.sleep(300)
' "$how" < /dev/null 3> "$held" &
  # Killed by its id, by the test or at its end.
  NW_LOCK_HOLDER=$!
  nw_on_exit "kill $! 2> /dev/null || true"
  nw_poll 5 test -s "$held" || nw_fail "the $how took no lock"
}
