#!/bin/bash
# The terminal is given back on every way the host can end or disturb the
# game: signals sent from outside, crashes, a stop and a continue, a resize,
# the terminal hung up, and a standard output whose reader has gone.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

title_row=$(title_lines 0 Noname | head -n 1)

signal_number() { kill -l "$1"; }

# The row each wait below leaves its text on.
kept_row() {
  if [[ "$1" == prompt ]]; then
    echo "4|Hit any key to return to system"
  elif [[ "$1" == retry ]]; then
    echo "23|Retry?(Y to retry, other keys to exit.)"
  else
    echo "1|$title_row"
  fi
}

# A sanitizer build keeps the fault signals for its own report unless told to
# leave them to the program, whose handler is what the crash cases test.
crash_handled_by_program='env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0" "$NINTHWISE"'

# Waits: the title's key poll, the line editor (cursor shown), the line
# editor after the window has scrolled, the closing prompt after a fatal error.
# COMMAND, if given, starts the program.
go_to() {
  local command=${2:-}
  case $1 in
    title)
      nw_start "$command"
      nw_wait_text "Press any key to start..."
      ;;
    editor)
      nw_start "$command"
      nw_wait_text "Press any key to start..."
      nw_keys x
      nw_wait_row 8 "?"
      nw_keys -l Bo
      nw_wait_row 8 "? Bo"
      ;;
    retry)
      nw_start "$command"
      play_to_the_rules
      play_to_the_retry
      ;;
    prompt)
      nw_record --none
      nw_start "$command"
      nw_wait_text "Hit any key to return to system"
      nw_record 'Noname\r\n 0 \r\n'
      ;;
  esac
  nw_wait_settled
}

# Each ending signal dies by that signal, so the shell sees it; each crash
# signal too, the terminal given back from the signal handler itself. Any
# signal whose default ends a process is an ending one (USR1, ALRM, ...).
for case in TERM:title HUP:title INT:title QUIT:title TERM:editor HUP:editor TERM:retry \
  INT:prompt TERM:prompt SEGV:editor BUS:editor FPE:title ABRT:editor ILL:editor SEGV:retry \
  USR1:editor USR1:prompt ALRM:title TRAP:editor; do
  signal=${case%%:*}
  wait_point=${case#*:}
  nw_case "SIG$signal at the $wait_point"
  go_to "$wait_point" "$crash_handled_by_program"
  nw_signal "$signal"
  nw_expect_equal "exit status" "$((128 + $(signal_number "$signal")))" "$(nw_wait_exit)"
  kept=$(kept_row "$wait_point")
  expect_terminal_given_back "${kept%%|*}" "${kept#*|}"
  nw_after_exit
done

screen_is() { [[ "$(nw_screen)" == "$1" ]]; }

# While stopped, the shell owns the terminal and may draw over the game.
scribble_on_pane() {
  printf '\033[H\033[2Jthe shell was here\r\n' > "$(nw_format '#{pane_tty}')"
}

nw_case "SIGTSTP from outside: the terminal given back while stopped, the game redrawn after"
go_to editor
before=$(nw_screen)
nw_signal TSTP
nw_wait_stopped || nw_fail "the program did not stop"
nw_expect_equal "modes while stopped" "$(cat "$NW_RUN/stty.before")" "$(nw_modes_now)"
nw_expect_equal "cursor while stopped" 1 "$(nw_format '#{cursor_flag}')"
nw_expect_equal "scroll region while stopped" "0-24" \
  "$(nw_format '#{scroll_region_upper}-#{scroll_region_lower}')"
scribble_on_pane
nw_continue
nw_poll "$NW_TIMEOUT" screen_is "$before" || {
  nw_fail "the screen was not redrawn after continuing"
  nw_show_screen
}
nw_expect_equal "cursor after continuing" "1 7 4" \
  "$(nw_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
# The keyboard is raw again: the line goes on where it was.
nw_keys -l b
nw_keys Enter
nw_wait_text "OK, Bob,the rule is very easy."
nw_keys_until_exit C-c
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
expect_terminal_given_back 1 "$title_row"

nw_case "SIGSTOP then SIGCONT from outside: the game redrawn"
go_to title
before=$(nw_screen)
nw_signal STOP
nw_wait_stopped || nw_fail "the program did not stop"
scribble_on_pane
nw_continue
nw_poll "$NW_TIMEOUT" screen_is "$before" || {
  nw_fail "the screen was not redrawn after continuing"
  nw_show_screen
}
nw_expect_equal "cursor after continuing" 0 "$(nw_format '#{cursor_flag}')"
nw_keys x
nw_wait_text "What's your name please?"
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit)"
nw_expect_same_modes

# The game keeps the 80 by 25 screen it started with; a smaller window
# shows its top left corner, a larger one all of it again. The pane is
# scribbled on first, so only the game's own redrawing can show its text.
nw_case "resizing the window redraws the game, clipped, from its own screen"
go_to editor
full=$(nw_screen)
scribble_on_pane
nw_tmux resize-window -t nw -x 60 -y 20
clipped=$(cut -c 1-60 <<< "$full" | sed 's/[[:space:]]*$//' | head -n 20)
nw_poll "$NW_TIMEOUT" screen_is "$clipped" || {
  nw_fail "the smaller window does not show the game's top left corner"
  nw_show_screen
}
scribble_on_pane
nw_tmux resize-window -t nw -x 100 -y 30
grown=$(printf '%s\n' "$full" "" "" "" "" "")
nw_poll "$NW_TIMEOUT" screen_is "$grown" || {
  nw_fail "the larger window does not show the whole game again"
  nw_show_screen
}
nw_expect_equal "cursor after the resizes" "1 7 4" \
  "$(nw_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
# Lines still wrap at the game's own 80 columns.
nw_keys Enter
nw_wait_text "You will see some ADD problems. If it equals to 9,19,29..., choose the right ans"
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit)"
nw_expect_same_modes

# A hang-up ends the game whether it polls or waits for a key, and whether
# or not the caller ignores SIGHUP: the terminal itself reports it gone.
for case in title:plain editor:plain title:nohup editor:nohup; do
  wait_point=${case%%:*}
  caller=${case#*:}
  nw_case "the pane killed at the $wait_point ($caller)"
  if [[ "$caller" == nohup ]]; then
    nw_start "perl -e '\$SIG{HUP} = \"IGNORE\"; exec @ARGV' \"\$NINTHWISE\""
  else
    nw_start
  fi
  nw_wait_text "Press any key to start..."
  if [[ "$wait_point" == editor ]]; then
    nw_keys x
    nw_wait_row 8 "?"
  fi
  pid=$(nw_pid)
  nw_tmux kill-pane -t nw
  nw_wait_gone "$pid" || {
    nw_fail "the program is still running after the hang-up"
    kill -KILL "$pid" 2> /dev/null
  }
done

nw_case "SIGHUP ignored by the caller stays ignored"
nw_start "perl -e '\$SIG{HUP} = \"IGNORE\"; exec @ARGV' \"\$NINTHWISE\""
nw_wait_text "Press any key to start..."
nw_signal HUP
nw_keys x
nw_wait_text "What's your name please?"
nw_keys_until_exit C-c
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
nw_expect_same_modes

# Standard input a pipe that stays open and empty: the program holds both of
# its ends, so no writer process is left to outlive the test.
nw_case "SIGTERM while reading a redirected standard input"
rm -f "$NW_DIR/no-keys"
mkfifo "$NW_DIR/no-keys"
nw_start '"$NINTHWISE" 0<> no-keys'
nw_wait_text "Press any key to start..."
nw_wait_settled
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit)"
expect_terminal_given_back 1 "$title_row"

# Without a terminal: standard output is a pipe whose reader leaves after the
# first byte, while the game waits for its next input byte.
pipe_run() {
  local caller=$1 fifo="$NW_DIR/keys" st="$NW_DIR/pipe.status"
  rm -f "$fifo" "$st" "$NW_DIR/reader.done"
  mkfifo "$fifo"
  (
    cd "$NW_DIR" || exit
    if [[ "$caller" == ignored ]]; then trap '' PIPE; fi
    "$NINTHWISE" < "$fifo" | {
      head -c 1 > /dev/null
      : > "$NW_DIR/reader.done"
    }
    echo "${PIPESTATUS[0]}" > "$st"
  ) &
  exec 3> "$fifo"
  nw_poll "$NW_TIMEOUT" test -e "$NW_DIR/reader.done" || nw_fail "the reader did not finish"
  # The next key makes the game print more, into the closed pipe. On a busy
  # machine the game may have met the closed pipe already, still printing
  # the title, and be gone: this write must not end the test's shell.
  (
    trap '' PIPE
    printf 'x' >&3
  ) 2> /dev/null
  nw_poll "$NW_TIMEOUT" test -s "$st" || nw_fail "the program did not end"
  exec 3>&-
  wait
  cat "$st"
}

nw_case "standard output closed early: the program dies by SIGPIPE"
nw_expect_equal "exit status" 141 "$(pipe_run default)"

nw_case "standard output closed early with SIGPIPE ignored by the caller: a failure status"
nw_expect_equal "exit status" 1 "$(pipe_run ignored)"

nw_finish
