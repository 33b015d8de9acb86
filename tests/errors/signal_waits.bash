# The waits of the game at which the signal tests disturb it, shared by the
# tests/errors/signals_*.test.sh scripts. Sourcing defines functions only.

# The first row of the title screen.
title_row() { title_lines 0 Noname | head -n 1; }

signal_number() { kill -l "$1"; }

# The row each wait below leaves its text on.
kept_row() {
  if [[ "$1" == prompt ]]; then
    echo "4|Hit any key to return to system"
  elif [[ "$1" == retry ]]; then
    echo "23|Retry?(Y to retry, other keys to exit.)"
  else
    echo "1|$(title_row)"
  fi
}

# The command that starts the program where its own handler must meet a
# fault signal: a sanitizer build keeps those signals for its own report
# unless told to leave them to the program.
crash_handled_by_program() {
  echo 'env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0" "$NINTHWISE"'
}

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

# Each case SIGNAL:WAIT is the signal sent at that wait: the program dies
# by that signal, so the shell sees it, with the terminal given back (for a
# crash signal, from the signal handler itself).
expect_ends_by_signals() {
  local case signal wait_point kept
  for case in "$@"; do
    signal=${case%%:*}
    wait_point=${case#*:}
    nw_case "SIG$signal at the $wait_point"
    go_to "$wait_point" "$(crash_handled_by_program)"
    nw_signal "$signal"
    nw_expect_equal "exit status" "$((128 + $(signal_number "$signal")))" "$(nw_wait_exit)"
    kept=$(kept_row "$wait_point")
    expect_terminal_given_back "${kept%%|*}" "${kept#*|}"
    nw_after_exit
  done
}

screen_is() { [[ "$(nw_screen)" == "$1" ]]; }

# While stopped, the shell owns the terminal and may draw over the game.
scribble_on_pane() {
  printf '\033[H\033[2Jthe shell was here\r\n' > "$(nw_format '#{pane_tty}')"
}
