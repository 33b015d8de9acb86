#!/bin/bash
# Esc and Ctrl-End at the name prompt, which the terminal now gets as an
# erase to the row's end: the rest of the row is blank, in the default
# colour, as the blanks written before left it.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup

letters=abcdefghijklmnopqrstuvwxyz0123
# The screen with its cells' colours and attributes: none where all is in
# the default colour.
attributes() { nw_tmux capture-pane -e -p -t nw | grep -c $'\033' || true; }
cursor_x_is() { [ "$(nw_format '#{cursor_x}')" = "$1" ]; }

nw_case "Esc at the end of a 30-letter line"
nw_start
nw_wait_text "Press any key to start..."
nw_keys Space
nw_wait_text "What's your name please?"
row=$(($(nw_format '#{cursor_y}') + 1))
nw_keys -l "$letters"
nw_wait_row "$row" "? $letters"
nw_keys Escape
nw_wait_row "$row" "?"
nw_expect_equal "cursor after the prompt" "1 2" "$(nw_format '#{cursor_flag} #{cursor_x}')"
nw_expect_equal "cells with a colour or an attribute" 0 "$(attributes)"

nw_case "Ctrl-End from the middle of the line"
nw_keys -l "$letters"
nw_wait_row "$row" "? $letters"
nw_keys Home
for ((i = 0; i < 15; i++)); do nw_keys Right; done
nw_poll 10 cursor_x_is 17 || nw_fail "the cursor never reached column 17"
nw_keys C-End
nw_wait_row "$row" "? ${letters:0:15}"
nw_expect_equal "cursor where it was" "1 17" "$(nw_format '#{cursor_flag} #{cursor_x}')"
nw_expect_equal "cells with a colour or an attribute" 0 "$(attributes)"
nw_keys Enter
nw_wait_text "OK, ${letters:0:15},the rule is very easy."

nw_finish
