#!/bin/bash
# The game in a terminal made smaller than its 80 by 25 screen: the rows up
# to the cursor's stay in view, so the problem being answered and its prompt
# can still be read; made narrower, the columns around the cursor's, so the
# part of a long line being typed; grown again, the whole screen.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

problem_pattern='^ ?-?[0-9]+ \+ ?-?[0-9]+ =\?$'
answers_pattern='^1= ?[0-9]+ +2= ?[0-9]+$'

nw_case "15 rows at a problem: the problem, its answers and the prompt in view"
nw_start
play_to_the_rules
nw_keys Space
nw_wait_text "1="
nw_wait_settled
whole=$(nw_screen)
nw_tmux resize-window -t nw -y 15
nw_wait_settled
screen=$(nw_screen)
grep -qE "$problem_pattern" <<< "$screen" || nw_fail "no problem line in view"
grep -qE "$answers_pattern" <<< "$screen" || nw_fail "no answers in view"
nw_expect_equal "prompt on the last row" "?" "$(nw_row 15)"
nw_expect_equal "cursor after the prompt" "14 2" "$(nw_format '#{cursor_y} #{cursor_x}')"
[[ "$(nw_row 14)" =~ $answers_pattern ]] || nw_fail "row 14 is not the answers: $(nw_row 14)"
[[ "$(nw_row 13)" =~ $problem_pattern ]] || nw_fail "row 13 is not the problem: $(nw_row 13)"
[[ $NW_FAILURES -eq 0 ]] || nw_show_screen

nw_case "grown back to 25 rows: the whole screen as before"
nw_tmux resize-window -t nw -y 25
nw_wait_settled
nw_expect_equal "screen" "$whole" "$(nw_screen)"
nw_expect_equal "cursor after the prompt" "$(($(grep -c '' <<< "$whole") - 1)) 2" \
  "$(nw_format '#{cursor_y} #{cursor_x}')"

nw_case "40 columns while a long name is typed: the columns around the cursor in view"
letters=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX
nw_start
nw_wait_text "Press any key to start..."
nw_keys Space
nw_wait_text "What's your name please?"
nw_keys -l "${letters:0:30}"
nw_wait_text "? ${letters:0:30}"
nw_tmux resize-window -t nw -x 40
nw_wait_settled
nw_expect_equal "the line's start while the cursor is within 40 columns" "? ${letters:0:30}" \
  "$(nw_row "$(($(nw_format '#{cursor_y}') + 1))")"
nw_keys -l "${letters:30}"
nw_wait_text "${letters:40}"
nw_wait_settled
# The cursor stands after the 50th letter, model column 53: the terminal
# shows the model's columns 21 to 60.
nw_expect_equal "cursor in view" "1 32" "$(nw_format '#{cursor_flag} #{cursor_x}')"
nw_expect_equal "the part being typed" "${letters:18}" \
  "$(nw_row "$(($(nw_format '#{cursor_y}') + 1))")"

nw_case "widened back to 80 columns: the whole line"
nw_tmux resize-window -t nw -x 80
nw_wait_settled
nw_expect_equal "the whole line" "? $letters" "$(nw_row "$(($(nw_format '#{cursor_y}') + 1))")"
nw_expect_equal "cursor after the name" "1 52" "$(nw_format '#{cursor_flag} #{cursor_x}')"

nw_finish
