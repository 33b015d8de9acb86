#!/bin/bash
# Signals met through the standard streams: a termination while a redirected
# standard input is read, and a standard output whose reader has gone.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
source "$NINTHWISE_SOURCE/tests/errors/signal_waits.bash"
nw_setup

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
expect_terminal_given_back 1 "$(title_row)"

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
