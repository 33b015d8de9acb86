#!/bin/bash
# The game in a real terminal: the glyphs of unusual bytes, a break at a
# line, the streams redirected around the terminal, and the terminal as the
# shell finds it again after each. The title, the rules, a whole game and
# the fatal report are in tests/game/game_flow.test.sh.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

# A name from the record file reaches the terminal only as glyphs: its escape
# sequence clears nothing (the bell byte rings, as every byte 7 printed does).
nw_case "bytes of a name show as their glyphs, in UTF-8 and in ASCII"
nw_record 'A\001\033[2J\007\202t\233\r\n 5 \r\n'
for case in "C.UTF-8|A☺←[2Jét¢" "C|A??[2J?t?"; do
  locale=${case%%|*}
  nw_start "env LANG=$locale \"\$NINTHWISE\""
  nw_wait_text "Press any key to start..."
  nw_wait_settled
  nw_expect_equal "title row ($locale)" "$(title_lines 5 "${case#*|}" | sed -n 4p)" "$(nw_row 4)"
  nw_expect_equal "rows above ($locale)" "$(title_lines 5 - | head -n 1)" "$(nw_row 1)"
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
expected_start="$(title_lines 0 Noname | head -n 2 | sed 's/$/\r/')"$'\n'
nw_expect_equal "redirected output" "$expected_start." \
  "$(head -c ${#expected_start} "$NW_DIR/out.txt"; echo .)"
nw_after_exit

nw_finish
