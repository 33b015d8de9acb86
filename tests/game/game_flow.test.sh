#!/usr/bin/env bash
# The game on a real terminal: the title screen, the rules wrapped at column
# 80, a whole game, the end leaving the text and the terminal as they were,
# and the report of a missing record with its closing prompt.
set -uo pipefail
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

nw_case "title screen, cursor hidden while the game waits for a key"
nw_record 'Bob\r\n 5 \r\n'
nw_start
nw_wait_text "Press any key to start..."
nw_wait_settled
{
  title_lines 5 Bob
  echo
} | nw_expect_screen 1 7
nw_expect_equal "cursor hidden at a key wait" 0 "$(nw_format '#{cursor_flag}')"

nw_case "name, greeting and rules wrapped at column 80, cursor shown in the line editor"
nw_keys F5
nw_wait_text "What's your name please?"
nw_wait_row 8 "?"
nw_wait_settled
nw_expect_equal "cursor in the line editor" 1 "$(nw_format '#{cursor_flag}')"
nw_expect_equal "cursor row and column" "7 2" "$(nw_format '#{cursor_y} #{cursor_x}')"
nw_keys -l 'Ann'
nw_keys Enter
nw_wait_text "Ready?(Press anykey.)"
{
  rules_lines Ann | fold -w 80
  echo
} | nw_expect_screen 7 16

nw_case "a game to its end, the text kept and the terminal as found"
nw_keys Space
nw_wait_text "GO!"
nw_wait_row 21 "?"
problem=$(nw_row 19)
answers=$(nw_row 20)
[[ "$problem" =~ ^\ [0-9]+\ \+\ [0-9]+\ =\?$ ]] || nw_fail "problem row: '$problem'"
[[ "$answers" =~ ^1=\ [0-9]+\ \ 2=\ [0-9]+$ ]] || nw_fail "answer row: '$answers'"
nw_keys -l '7'
nw_keys Enter
nw_wait_text "Have you mother told you to follow the rule?"
# The next problem scrolls the window; it is read from the last rows shown.
lose_a_turn
nw_wait_text "Retry?(Y to retry, other keys to exit.)"
nw_keys -l 'n'
nw_keys Enter
status=$(nw_wait_exit)
nw_expect_equal "exit status" 0 "$status"
expect_terminal_given_back
# Everything printed stays; the shell's next line comes right below "? n"
# (the row of "? n" is 1-based, the cursor's 0-based).
last=$(nw_screen | grep -n '^? n$' | tail -n 1 | cut -d: -f1)
nw_expect_equal "text kept" "You Lose!" "$(nw_row $((last - 4)))"
nw_expect_equal "retry question kept" "Retry?(Y to retry, other keys to exit.)" "$(nw_row $((last - 1)))"
nw_expect_equal "cursor below the last output" "$last 0" "$(nw_format '#{cursor_y} #{cursor_x}')"
nw_after_exit

nw_case "missing record file: report, closing prompt, then the terminal as found"
nw_record --none
nw_start
nw_wait_text "Hit any key to return to system"
row2=$(nw_row 2)
[[ "$row2" =~ ^File\ not\ found\ in\ module\ NIVO\ {5}at\ address\ [0-9A-F]{4}:[0-9A-F]{4}$ ]] ||
  nw_fail "report row: '$row2'"
nw_expect_equal "first row empty" "" "$(nw_row 1)"
nw_expect_equal "row after the report empty" "" "$(nw_row 3)"
nw_expect_equal "closing prompt" "Hit any key to return to system" "$(nw_row 4)"
nw_keys_until_exit x
status=$(nw_wait_exit)
nw_expect_equal "exit status after the report" 0 "$status"
nw_expect_equal "cursor on the row after the prompt" 4 "$(nw_format '#{cursor_y}')"
expect_terminal_given_back
nw_after_exit

nw_finish
