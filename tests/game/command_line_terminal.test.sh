#!/usr/bin/env bash
# The command line at a real terminal: --help and a refused argument write
# their lines where the shell left the cursor and leave the terminal as it
# was (modes, cursor, main screen); a start without a record gives the
# terminal back first and then names the fresh record below the game's text.
set -uo pipefail
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

# The terminal as a program that never touched it leaves it.
expect_terminal_untouched() {
  nw_expect_same_modes
  nw_expect_equal "cursor shown" 1 "$(nw_format '#{cursor_flag}')"
  nw_expect_equal "main screen" 0 "$(nw_format '#{alternate_on}')"
}

nw_case "help: the usage from the first row, the terminal untouched"
usage=$("$NINTHWISE" --help)
nw_start '"$NINTHWISE" --help'
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
nw_expect_screen 1 25 <<<"$usage"
expect_terminal_untouched

nw_case "an unknown argument: one line on standard error, the terminal untouched"
nw_start '"$NINTHWISE" --bogus 2>&1'
nw_expect_equal "exit status" 2 "$(nw_wait_exit)"
echo "ninthwise: unknown argument '--bogus'; see 'ninthwise --help'" | nw_expect_screen 1 25
expect_terminal_untouched

nw_case "no record: the report and its prompt, then the terminal given back, then the hint"
nw_record --none
nw_start '"$NINTHWISE" 2>&1'
nw_wait_text "Hit any key to return to system"
nw_keys_until_exit x
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
# The line is longer than a row: the rows it wraps into, joined.
hint=$(nw_tmux capture-pane -p -J -t nw | sed -n 5p)
[[ $hint == "ninthwise: no record file data.nxr here; to play here: cp "*" ." ]] ||
  nw_fail "the row after the prompt: '$hint'"
expect_terminal_given_back

nw_finish
