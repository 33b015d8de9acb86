#!/bin/bash
# The line editor on a real terminal, at the name question: the keys as a
# terminal sends them, the echo and the cursor on the screen, and the name
# the game then greets.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup

# A fresh game at the name question; its "? " stands on row 8.
to_the_name_question() {
  nw_start
  nw_wait_text "Press any key to start..." || return 1
  nw_keys x
  nw_wait_row 8 "?" && nw_wait_settled
}

# The cursor as "row column", both 1-based.
cursor() { echo "$(($(nw_format '#{cursor_y}') + 1)) $(($(nw_format '#{cursor_x}') + 1))"; }

expect_cursor() {
  nw_wait_settled
  nw_expect_equal "cursor $1" "$2" "$(cursor)"
}

expect_greeting() {
  nw_keys Enter
  nw_wait_row 9 "OK, $1,the rule is very easy."
}

nw_case "insert mode, Home and End"
to_the_name_question
nw_keys -l Bob
nw_keys Home Insert
nw_keys -l X
nw_wait_row 8 "? XBob"
expect_cursor "after the inserted X" "8 4"
nw_keys End
expect_cursor "at End" "8 7"
nw_keys Insert Home
nw_keys -l Z
nw_wait_row 8 "? ZBob"  # Home ended insert mode: Z overwrites the X
expect_greeting ZBob

nw_case "Ctrl-Left and Ctrl-Right by words"
to_the_name_question
nw_keys -l "abc def"
nw_keys C-Left
expect_cursor "on the last word" "8 7"
nw_keys C-Left
expect_cursor "on the first word" "8 3"
nw_keys C-Right
expect_cursor "on the next word" "8 7"
nw_keys -l X
nw_wait_row 8 "? abc Xef"
expect_greeting "abc Xef"

nw_case "Esc erases the line and leaves the cursor after the question mark"
to_the_name_question
nw_keys -l "abc"
nw_wait_row 8 "? abc"
nw_keys Escape
nw_wait_row 8 "?"
expect_cursor "after Esc" "8 3"
nw_keys -l Al
expect_greeting Al

# 100 characters from column 3: 78 on the question's row, 22 on the next.
long_name=$(printf '%s' {a..z} {a..z} {a..z} {a..z} | head -c 100)

nw_case "a long line wraps onto the next row, and Left steps back across it"
to_the_name_question
nw_keys -l "$long_name"
nw_wait_row 9 "${long_name:78}"
nw_expect_equal "row 8" "? ${long_name:0:78}" "$(nw_row 8)"
expect_cursor "after the text" "9 23"
nw_keys -N 22 Left
expect_cursor "at the start of the next row" "9 1"
nw_keys Left
expect_cursor "at the end of the row above" "8 80"
nw_keys BSpace
nw_wait_row 9 "${long_name:79}"
expect_cursor "after Backspace" "8 79"

nw_case "Ctrl-C from the start of a long line: *Break* behind its end, then the prompt"
to_the_name_question
nw_keys -l "$long_name"
nw_wait_row 9 "${long_name:78}"
nw_keys Home
expect_cursor "at Home" "8 3"
nw_keys C-c
nw_wait_text "Hit any key to return to system"
nw_expect_screen 8 10 << EOF
? ${long_name:0:78}
${long_name:78}*Break*
Hit any key to return to system
EOF
nw_keys_until_exit Enter
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"

nw_finish
