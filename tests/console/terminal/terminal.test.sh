#!/bin/bash
# The game in a real terminal: what the screen shows, the cursor, the glyphs
# of unusual bytes, the streams redirected around the terminal, and the
# terminal as the shell finds it again after the game.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

title_rows() {
  cat << 'EOF'
       ========Ninthwise v1.2========
                     A game of ninth sums

               Highscore: 0  by Noname

Press any key to start...
EOF
}

# The terminal as the shell expects it back: modes, cursor, scroll region.
expect_terminal_given_back() {
  nw_expect_same_modes
  nw_expect_equal "cursor visible" 1 "$(nw_format '#{cursor_flag}')"
  nw_expect_equal "scroll region" "0-24" \
    "$(nw_format '#{scroll_region_upper}-#{scroll_region_lower}')"
}

nw_case "title screen, cursor hidden while the game waits for a key"
nw_start
nw_wait_text "Press any key to start..."
nw_wait_settled
title_rows | nw_expect_screen 1 7
nw_expect_equal "cursor while polling" 0 "$(nw_format '#{cursor_flag}')"
nw_keys x
nw_wait_row 8 "?"
nw_wait_settled
nw_expect_equal "cursor in the line editor" 1 "$(nw_format '#{cursor_flag}')"
nw_expect_equal "cursor row and column" "7 2" "$(nw_format '#{cursor_y} #{cursor_x}')"

nw_case "the rules wrap at column 80 and the normal end leaves the terminal as found"
nw_start
play_to_the_rules
nw_expect_screen 6 15 << 'EOF'
Press any key to start...
What's your name please?
? Bo
OK, Bo,the rule is very easy.

You will see some ADD problems. If it equals to 9,19,29..., choose the right ans
wer. Or you should choose the WRONG answer.Enter the number and then ENTER to ch
oose.

Ready?(Press anykey.)
EOF
play_to_the_end
status=$(nw_wait_exit)
nw_expect_equal "exit status" 0 "$status"
expect_terminal_given_back
# The text stays, and the shell's prompt comes on the row after the game's
# last output (the row of "? n" is 1-based, the cursor's 0-based).
nw_expect_screen 22 23 << 'EOF'
Retry?(Y to retry, other keys to exit.)
? n
EOF
nw_expect_equal "cursor after the end" "23 0" "$(nw_format '#{cursor_y} #{cursor_x}')"
nw_after_exit

nw_case "a fatal error: report, closing prompt, then the terminal as found"
nw_record --none
nw_start
nw_wait_text "Hit any key to return to system"
nw_expect_screen 1 1 < /dev/null
[[ "$(nw_row 2)" =~ ^File\ not\ found\ in\ module\ NIVO\ {5}at\ address\ [0-9A-F]{4}:[0-9A-F]{4}$ ]] ||
  nw_fail "report line: $(nw_row 2)"
printf '\nHit any key to return to system\n' | nw_expect_screen 3 4
nw_keys_until_exit q
status=$(nw_wait_exit)
nw_expect_equal "exit status" 0 "$status"
expect_terminal_given_back
nw_after_exit
nw_record 'Noname\r\n 0 \r\n'

# A name from the record file reaches the terminal only as glyphs: its escape
# sequence clears nothing (the bell byte rings, as every byte 7 printed does).
nw_case "bytes of a name show as their glyphs, in UTF-8 and in ASCII"
nw_record 'A\001\033[2J\007\202t\233\r\n 5 \r\n'
for case in "C.UTF-8|A☺←[2Jét¢" "C|A??[2J?t?"; do
  locale=${case%%|*}
  nw_start "env LANG=$locale \"\$NINTHWISE\""
  nw_wait_text "Press any key to start..."
  nw_wait_settled
  nw_expect_equal "title row ($locale)" "               Highscore: 5  by ${case#*|}" "$(nw_row 4)"
  nw_expect_equal "rows above ($locale)" "       ========Ninthwise v1.2========" "$(nw_row 1)"
done
nw_record 'Noname\r\n 0 \r\n'

nw_case "Ctrl-C at a line: *Break* after the text typed, the prompt, the terminal as found"
nw_start
nw_wait_text "Press any key to start..."
nw_keys x
nw_wait_row 8 "?"
nw_keys -l Bo
nw_keys C-c
nw_wait_text "Hit any key to return to system"
nw_expect_screen 8 9 << 'EOF'
? Bo*Break*
Hit any key to return to system
EOF
nw_keys_until_exit Enter
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
expect_terminal_given_back
nw_after_exit

# The game's text goes to the file; the keyboard and the echo of typed lines
# stay at the terminal, which is given back the same way.
nw_case "standard output redirected while the keyboard is at the terminal"
nw_start '"$NINTHWISE" > out.txt'
nw_poll "$NW_TIMEOUT" grep -qs "Press any key to start" "$NW_DIR/out.txt" ||
  nw_fail "no title in the redirected output"
nw_keys x
nw_poll "$NW_TIMEOUT" grep -qs "What's your name please?" "$NW_DIR/out.txt" ||
  nw_fail "no name question in the redirected output"
nw_keys -l Bo
nw_wait_text "Bo"
nw_keys C-c
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
expect_terminal_given_back
expected_start=$'       ========Ninthwise v1.2========\r\n                     A game of ninth sums\r\n'
nw_expect_equal "redirected output" "$expected_start." \
  "$(head -c ${#expected_start} "$NW_DIR/out.txt"; echo .)"
nw_after_exit

nw_finish
