#!/bin/bash
# What a terminal sends without the game asking, arriving at the name prompt
# (late answers to an earlier program's queries, a mouse report): none of it
# is typed into the name, and a BEL that ends an answer does not ring.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup

hex() { printf '%s' "$1" | od -An -tx1 -v; }

# Answers as a terminal sends them, each at once: a background colour ended
# by BEL, then by ESC \, a status string (DCS), and a click far right in the
# extended mouse form (its column a two-byte UTF-8 character).
answers=(
  $(hex $'\e]11;rgb:0000/0000/0000\a')
  $(hex $'\e]10;rgb:ffff/ffff/ffff\e\\')
  $(hex $'\eP1$r0m\e\\')
  1b 5b 4d 20 c3 bf 21
)

nw_case "answers at the name prompt type nothing and ring no bell"
nw_start
nw_wait_text "Press any key to start..."
nw_keys x
nw_wait_text "What's your name please?"
nw_wait_settled
# Every byte the game writes from here on, to look for a bell.
output="$NW_DIR/output"
: > "$output"
nw_tmux pipe-pane -t nw -O "cat >> '$output'"
nw_keys -H "${answers[@]}"
nw_keys -l B
nw_keys -H "${answers[@]}"
nw_keys -l o
nw_keys Enter
nw_wait_text "Ready?(Press anykey.)"
greeting=$(nw_screen | grep -F "OK, ")
nw_expect_equal "the name as typed" "OK, Bo,the rule is very easy." "$greeting"
nw_tmux pipe-pane -t nw
bells=$(tr -dc '\a' < "$output" | wc -c)
nw_expect_equal "bells rung" 0 "$bells"
nw_signal TERM
nw_wait_exit > /dev/null

nw_finish
