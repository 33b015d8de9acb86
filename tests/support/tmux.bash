# Real-terminal tests: the program run in a pane of a private tmux server.
#
# Source this file from a *.test.sh (NINTHWISE is the program's path); it
# brings common.bash (nw_case, nw_fail, nw_expect_equal, nw_poll, nw_finish,
# nw_skip, nw_wait_gone ...), then:
#
#   nw_setup                 Make the scratch directory $NW_DIR (the program's
#                            working directory, holding the record file data.nxr
#                            with Noname and 0); it goes on exit, with the
#                            pane's tmux server, however the test ends. Call
#                            once per script.
#   nw_record TEXT           Replace data.nxr with TEXT (printf %b escapes, so
#                            'Bo\r\n 7 \r\n'); nw_record --none removes it.
#   nw_start [COMMAND]       Start a fresh 80x25 pane (escape-time 0) running
#                            COMMAND in $NW_DIR, by default "$NINTHWISE". The
#                            text is shell code placed after `exec`, so it can
#                            redirect or set variables with env:
#                            nw_start '"$NINTHWISE" > out.txt'. LANG is C.UTF-8
#                            unless COMMAND sets it. The clock is frozen for
#                            COMMAND (nw_frozen_clock). The pane's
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
#
# Every wait polls with a deadline; no test relies on a fixed sleep. The
# pane's shell waits too, for the test's next step, until the test has gone.
#
# Every program a pane runs reads a frozen clock, so that the problems of
# every game are known before it starts and no test meets a draw it cannot
# play.

source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

NW_PANES=0
# How long a pane's shell waits for the test at the most: the test's own
# time limit (tests/CMakeLists.txt).
NW_PANE_SECONDS=300

nw_setup() {
  if [[ -z "${NINTHWISE:-}" || ! -x "$NINTHWISE" ]]; then
    echo "NINTHWISE must name the built program" >&2
    exit 1
  fi
  command -v tmux > /dev/null || nw_skip "tmux is not installed"
  nw_frozen_clock
  nw_scratch
  NW_RUN="$NW_DIR/.run-0"
  NW_SOCKET="$NW_DIR/tmux/pane-0"
  mkdir -p "$NW_RUN"
  nw_record 'Noname\r\n 0 \r\n'
}

# Each server's socket is in the scratch folder, where the folder's guard
# finds it.
nw_tmux() { tmux -u -S "$NW_SOCKET" -f /dev/null "$@"; }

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
    printf 'export'
    printf ' %q' "${NW_FROZEN_ENV[@]}"
    printf '\nexec %s\n' "$1"
  } > "$NW_RUN/program.sh"
  {
    echo '#!/bin/bash'
    printf 'NW_DIR=%q NW_RUN=%q NINTHWISE=%q NW_PANE_SECONDS=%q\n' \
      "$NW_DIR" "$NW_RUN" "$NINTHWISE" "$NW_PANE_SECONDS"
    printf 'source %q\n' "$NW_SUPPORT/scratch.bash"
    cat << 'EOF'
exec 2>> "$NW_RUN/wrapper.log"
# Waits of a twentieth of a second that start no process, for as long as
# the test that started this pane runs, this pane is its latest, and the
# time limit has not passed.
exec 3<> "$NW_RUN/pause"
test_goes_on() {
  [[ -d "$NW_RUN" ]] && nw_owner_alive "$NW_DIR" && ((SECONDS < NW_PANE_SECONDS))
}
pause() { read -r -t 0.05 -u 3 || true; }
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
until [[ -e "$NW_RUN/print-after" ]]; do test_goes_on && pause || exit; done
for i in $(seq 1 29); do printf 'after %d\n' "$i"; done
printf 'after 30'
: > "$NW_RUN/after.done"
# The pane stays for the test to look at.
while test_goes_on; do pause; done
EOF
  } > "$NW_RUN/wrapper.sh"
  chmod +x "$NW_RUN/wrapper.sh"
}

nw_start() {
  local command=${1:-'"$NINTHWISE"'}
  # A new server for every pane: a client started while the last one is
  # still going away may reach it and fail.
  nw_tmux kill-server 2> /dev/null
  rm -f "$NW_SOCKET"
  NW_SOCKET="$NW_DIR/tmux/pane-$((++NW_PANES))"
  # A run folder for every pane too: the shell of a pane that is going
  # away must not write its program's status into the next pane's.
  rm -rf "$NW_RUN"
  NW_RUN="$NW_DIR/.run-$NW_PANES"
  mkdir -p "$NW_RUN"
  mkfifo "$NW_RUN/pause"
  nw_write_wrapper "$command"
  # Started as a program of its own, not through the user's shell (SHELL, or
  # the password file's, /bin/sh for a user with no entry), which would stand
  # between the pane and the wrapper.
  nw_tmux new-session -d -x 80 -y 25 -s nw /bin/bash "$NW_RUN/wrapper.sh" || {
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

