# Real-terminal tests: the program run in a pane of a private tmux server.
#
# Source this file from a *.test.sh (NINTHWISE is the program's path), then:
#
#   nw_setup                 Make the scratch directory $NW_DIR (the program's
#                            working directory, holding the record file data.nxr
#                            with Noname and 0) and a private tmux server name;
#                            a trap removes both on exit. Call once per script.
#   nw_record TEXT           Replace data.nxr with TEXT (printf %b escapes, so
#                            'Bo\r\n 7 \r\n'); nw_record --none removes it.
#   nw_start [COMMAND]       Start a fresh 80x25 pane (escape-time 0) running
#                            COMMAND in $NW_DIR, by default "$NINTHWISE". The
#                            text is shell code placed after `exec`, so it can
#                            redirect or set variables with env:
#                            nw_start '"$NINTHWISE" > out.txt'. LANG is C.UTF-8
#                            unless COMMAND sets it. The clock is frozen for
#                            COMMAND (see NW_FROZEN_CLOCK below). The pane's
#                            `stty -g` is saved before and after, and the exit
#                            status kept.
#   nw_keys KEY...           tmux send-keys to the pane (nw_keys -l 'text').
#   nw_screen                The pane's 25 rows, one per line (capture-pane -p).
#   nw_row N                 Row N (1-based), trailing blanks cut.
#   nw_format FORMAT         A tmux format of the pane, e.g. '#{cursor_flag}'.
#   nw_wait_text TEXT [S]    Poll until TEXT is on the screen; fails after S
#                            seconds (default $NW_TIMEOUT, 10) with the screen.
#   nw_wait_row N TEXT [S]   Poll until row N reads exactly TEXT.
#   nw_wait_settled [S]      Poll until the screen stops changing.
#   nw_wait_exit [S]         Poll until the program has ended; prints its exit
#                            status as the shell saw it (128+N for signal N).
#   nw_keys_until_exit KEY   Send KEY, again every half second, until the
#                            program ends (a key typed during the closing
#                            prompt's pause is discarded, as it should be).
#   nw_wait_gone PID [S]     Poll until process PID no longer exists.
#   nw_pid                   The program's process id (it is exec'ed in place).
#   nw_signal SIG            kill -SIG the program.
#   nw_wait_stopped [S]      After a stop signal: poll until the program is
#                            stopped (its state in /proc is T).
#   nw_modes_now             The pane's `stty -g` now (while stopped, say).
#   nw_continue              kill -CONT the program (it is still the
#                            terminal's foreground process group).
#   nw_after_exit            Once the program has ended: make the pane's shell
#                            print "after 1" to "after 30" (the last with no
#                            line end), as the next command would, and wait
#                            for it. Row 25 then reads "after 30" only if the
#                            terminal scrolls the whole screen again.
#   nw_expect_screen [A B]   Compare rows A to B (default 1 to 25) with the
#                            lines on standard input (missing lines are empty
#                            rows; trailing blanks ignored); a diff on mismatch.
#   nw_expect_same_modes     The pane's `stty -g` after the run equals before.
#   nw_expect_equal WHAT EXPECTED ACTUAL
#   nw_case NAME             Name the case that the failures below belong to.
#   nw_fail MESSAGE          Report a failure of the current case (goes on).
#   nw_finish                Exit 0 if nothing failed, else 1.
#   nw_skip REASON           Exit 77, which CTest reports as skipped.
#
# Every wait polls with a deadline; no test relies on a fixed sleep.
#
# Every program a pane runs reads a frozen clock, faketime's library
# preloaded, so that the problems of every game are known before it starts
# and no test meets a draw it cannot play. The monotonic clock still runs, so
# waits and the end of an unfinished escape sequence take their real time.
# The time is half a hundredth past a whole hundredth, since the library
# can give a time such as .07 back as .0699999, and the game keeps whole
# hundredths.

NW_TIMEOUT=${NW_TIMEOUT:-10}
NW_POLL=0.05
NW_FAILURES=0
NW_CASE=""
NW_PANES=0
NW_FROZEN_CLOCK=(FAKETIME='2026-12-23 12:34:56.505' TZ=UTC DONT_FAKE_MONOTONIC=1)

nw_setup() {
  if [[ -z "${NINTHWISE:-}" || ! -x "$NINTHWISE" ]]; then
    echo "NINTHWISE must name the built program" >&2
    exit 1
  fi
  command -v tmux > /dev/null || nw_skip "tmux is not installed"
  NW_FAKETIME_LIBRARY=$(ls /usr/lib/*/faketime/libfaketime.so.1 2> /dev/null | head -n 1)
  [[ -n "$NW_FAKETIME_LIBRARY" ]] || nw_skip "libfaketime is not installed"
  NW_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ninthwise-test.XXXXXX")
  NW_RUN="$NW_DIR/.run"
  NW_SERVER="ninthwise-$$-$RANDOM"
  trap nw_cleanup EXIT
  mkdir -p "$NW_RUN"
  nw_record 'Noname\r\n 0 \r\n'
}

nw_cleanup() {
  tmux -L "$NW_SERVER" kill-server 2> /dev/null
  [[ -n "${NW_DIR:-}" && -d "$NW_DIR" ]] && rm -rf "$NW_DIR"
}

nw_tmux() { tmux -u -L "$NW_SERVER" -f /dev/null "$@"; }

nw_record() {
  if [[ "$1" == --none ]]; then
    rm -f "$NW_DIR/data.nxr"
  else
    printf '%b' "$1" > "$NW_DIR/data.nxr"
  fi
}

# The pane's shell: the program as the terminal's foreground process group
# of its own, as an interactive shell runs a job (so that a stop signal
# stops it), with the terminal's modes saved around it; then, on request,
# the lines of nw_after_exit.
nw_write_wrapper() {
  {
    printf 'export LD_PRELOAD=%q' "$NW_FAKETIME_LIBRARY"
    printf ' %q' "${NW_FROZEN_CLOCK[@]}"
    printf '\nexec %s\n' "$1"
  } > "$NW_RUN/program.sh"
  {
    echo '#!/bin/bash'
    printf 'NW_DIR=%q NW_RUN=%q NINTHWISE=%q\n' "$NW_DIR" "$NW_RUN" "$NINTHWISE"
    cat << 'EOF'
exec 2>> "$NW_RUN/wrapper.log"
cd "$NW_DIR" || exit 1
ulimit -c 0
export NINTHWISE LANG=C.UTF-8
unset LC_ALL LC_CTYPE
stty -g > "$NW_RUN/stty.before"
( echo "$BASHPID" > "$NW_RUN/pid"
  exec perl -MPOSIX -e '
    setpgid(0, 0) or die "setpgid: $!";
    $SIG{TTOU} = "IGNORE";
    tcsetpgrp(0, getpgrp()) or die "tcsetpgrp: $!";
    $SIG{TTOU} = "DEFAULT";
    exec @ARGV or die "exec: $!";' /bin/bash "$NW_RUN/program.sh" )
status=$?
perl -MPOSIX -e '$SIG{TTOU} = "IGNORE"; tcsetpgrp(0, getpgrp());'
stty -g > "$NW_RUN/stty.after"
echo "$status" > "$NW_RUN/status.new" && mv "$NW_RUN/status.new" "$NW_RUN/status"
while [ ! -e "$NW_RUN/print-after" ]; do sleep 0.05; done
for i in $(seq 1 29); do printf 'after %d\n' "$i"; done
printf 'after 30'
: > "$NW_RUN/after.done"
exec sleep 3600
EOF
  } > "$NW_RUN/wrapper.sh"
  chmod +x "$NW_RUN/wrapper.sh"
}

nw_start() {
  local command=${1:-'"$NINTHWISE"'}
  # A new server for every pane: a client started while the last one is
  # still going away may reach it and fail.
  nw_tmux kill-server 2> /dev/null
  NW_SERVER="ninthwise-$$-$RANDOM-$((++NW_PANES))"
  rm -rf "$NW_RUN"
  mkdir -p "$NW_RUN"
  nw_write_wrapper "$command"
  nw_tmux new-session -d -x 80 -y 25 -s nw "$NW_RUN/wrapper.sh" || {
    nw_fail "tmux could not start the pane"
    return 1
  }
  nw_tmux set -g escape-time 0
  nw_wait_file pid || nw_fail "the program did not start"
}

nw_keys() { nw_tmux send-keys -t nw "$@"; }

nw_screen() {
  nw_tmux capture-pane -p -t nw 2> /dev/null | sed 's/[[:space:]]*$//'
}

nw_row() { nw_screen | sed -n "$1p"; }

nw_format() { nw_tmux display -p -t nw "$1"; }

nw_pid() { cat "$NW_RUN/pid" 2> /dev/null; }

nw_signal() { kill -"$1" "$(nw_pid)"; }

# Polls COMMAND until it succeeds or S seconds pass.
nw_poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep "$NW_POLL"
  done
}

nw_wait_file() { nw_poll "${2:-$NW_TIMEOUT}" test -e "$NW_RUN/$1"; }

nw_show_screen() {
  {
    echo "---- screen ----"
    nw_screen | cat -n
    echo "----------------"
  } >&2
}

nw_screen_has() { nw_screen | grep -qF -- "$1"; }

nw_wait_text() {
  nw_poll "${2:-$NW_TIMEOUT}" nw_screen_has "$1" && return 0
  nw_fail "no \"$1\" on the screen"
  nw_show_screen
  return 1
}

nw_row_is() { [[ "$(nw_row "$1")" == "$2" ]]; }

nw_wait_row() {
  nw_poll "${3:-$NW_TIMEOUT}" nw_row_is "$1" "$2" && return 0
  nw_fail "row $1 is not \"$2\""
  nw_show_screen
  return 1
}

nw_settled() {
  local now
  now=$(nw_screen)
  if [[ "$now" == "${NW_LAST_SCREEN:-}" ]]; then
    NW_STEADY=$((NW_STEADY + 1))
  else
    NW_STEADY=0
    NW_LAST_SCREEN=$now
  fi
  ((NW_STEADY >= 4))
}

nw_wait_settled() {
  NW_LAST_SCREEN=""
  NW_STEADY=0
  nw_poll "${1:-$NW_TIMEOUT}" nw_settled
}

nw_wait_exit() {
  if ! nw_wait_file status "${1:-$NW_TIMEOUT}"; then
    nw_fail "the program did not end"
    nw_show_screen
    echo none
    return 1
  fi
  cat "$NW_RUN/status"
}

nw_keys_until_exit() {
  local deadline=$((SECONDS + NW_TIMEOUT))
  until [[ -e "$NW_RUN/status" ]] || ((SECONDS >= deadline)); do
    nw_keys "$@"
    nw_poll 1 test -e "$NW_RUN/status"
  done
}

nw_process_gone() { ! kill -0 "$1" 2> /dev/null; }

nw_wait_gone() { nw_poll "${2:-$NW_TIMEOUT}" nw_process_gone "$1"; }

nw_process_stopped() {
  local stat
  stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 1
  stat=${stat##*) }
  [[ "${stat%% *}" == T ]]
}

nw_wait_stopped() { nw_poll "${1:-$NW_TIMEOUT}" nw_process_stopped "$(nw_pid)"; }

nw_modes_now() { stty -g -F "$(nw_format '#{pane_tty}')"; }

nw_continue() { nw_signal CONT; }

nw_after_exit() {
  : > "$NW_RUN/print-after"
  nw_wait_file after.done || nw_fail "the shell could not print after the program"
  nw_wait_row 25 "after 30" > /dev/null
}

nw_expect_screen() {
  local first=${1:-1} last=${2:-25}
  local expected actual
  expected=$(sed 's/[[:space:]]*$//' | awk -v n=$((last - first + 1)) \
    '{ print } END { for (i = NR; i < n; i++) print "" }' | head -n $((last - first + 1)))
  actual=$(nw_screen | awk -v n=25 '{ print } END { for (i = NR; i < n; i++) print "" }' |
    sed -n "${first},${last}p")
  if [[ "$expected" != "$actual" ]]; then
    nw_fail "rows $first to $last differ (- expected, + actual)"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /' >&2
    return 1
  fi
}

nw_expect_same_modes() {
  if ! cmp -s "$NW_RUN/stty.before" "$NW_RUN/stty.after"; then
    nw_fail "terminal modes changed: $(cat "$NW_RUN/stty.before") -> $(cat "$NW_RUN/stty.after")"
    return 1
  fi
}

nw_expect_equal() {
  if [[ "$2" != "$3" ]]; then
    nw_fail "$1: expected \"$2\", got \"$3\""
    return 1
  fi
}

nw_case() {
  NW_CASE=$1
  echo "== $1"
}

nw_fail() {
  echo "FAIL [$NW_CASE]: $1" >&2
  NW_FAILURES=$((NW_FAILURES + 1))
}

nw_skip() {
  echo "skipped: $1"
  exit 77
}

nw_finish() {
  if ((NW_FAILURES > 0)); then
    echo "$NW_FAILURES failure(s)"
    exit 1
  fi
  echo "all passed"
  exit 0
}
