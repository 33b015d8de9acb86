#!/usr/bin/env bash
# The game on a real terminal: the title screen, the rules wrapped at column
# 80, a whole game, and the end leaving the text and the terminal as they were.
set -uo pipefail
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup

nw_case "title screen"
nw_record 'Bob\r\n 5 \r\n'
nw_start
nw_wait_text "Press any key to start..."
nw_expect_screen 1 7 <<'SCREEN'
       ========Ninthwise v1.2========
                     A game of ninth sums

               Highscore: 5  by Bob

Press any key to start...

SCREEN
nw_expect_equal "cursor hidden at a key wait" 0 "$(nw_format '#{cursor_flag}')"

nw_case "name, greeting and rules"
nw_keys F5
nw_wait_text "What's your name please?"
nw_keys -l 'Ann'
nw_keys Enter
nw_wait_text "Ready?(Press anykey.)"
nw_expect_screen 7 16 <<'SCREEN'
What's your name please?
? Ann
OK, Ann,the rule is very easy.

You will see some ADD problems. If it equals to 9,19,29..., choose the right ans
wer. Or you should choose the WRONG answer.Enter the number and then ENTER to ch
oose.

Ready?(Press anykey.)

SCREEN

nw_case "a game to its end"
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
# The next problem scrolls the window; read it from the last rows shown.
nw_wait_settled
screen=$(nw_screen)
read -r a b < <(grep -E '^ [0-9]+ \+ [0-9]+ =\?$' <<<"$screen" | tail -n 1 |
  sed -E 's/^ ([0-9]+) \+ ([0-9]+) =\?$/\1 \2/')
read -r first second < <(grep -E '^1= [0-9]+  2= [0-9]+ ?$' <<<"$screen" | tail -n 1 |
  sed -E 's/^1= ([0-9]+)  2= ([0-9]+) ?$/\1 \2/')
sum=$((a + b))
# Pick the answer that loses: the true sum unless it ends in 9.
if [ $((sum % 10)) -eq 9 ]; then
  winner=$sum
else
  winner=$([ "$first" -eq "$sum" ] && echo "$second" || echo "$first")
fi
pick=1
[ "$first" -eq "$winner" ] && pick=2
[ "$first" -eq "$second" ] && pick=3  # both would win: scold, then quit below
nw_keys -l "$pick"
nw_keys Enter
if [ "$pick" -eq 3 ]; then
  nw_wait_settled
  nw_keys C-c  # an unlucky clock: end the run another way
  nw_wait_text "Hit any key to return to system"
  nw_keys x
  nw_wait_exit >/dev/null
  nw_finish
fi
nw_wait_text "Retry?(Y to retry, other keys to exit.)"
nw_keys -l 'n'
nw_keys Enter
status=$(nw_wait_exit)
nw_expect_equal "exit status" 0 "$status"
nw_expect_same_modes
# Everything printed stays; the shell's next line comes right below "? n".
last=$(nw_screen | grep -n '^? n$' | tail -n 1 | cut -d: -f1)
nw_expect_equal "text kept" "You Lose!" "$(nw_row $((last - 4)))"
nw_expect_equal "cursor below the last output" "$last" "$(nw_format '#{cursor_y}')"
nw_expect_equal "cursor shown again" 1 "$(nw_format '#{cursor_flag}')"

nw_case "missing record file: report and closing prompt"
nw_record --none
nw_start
nw_wait_text "Hit any key to return to system"
row2=$(nw_row 2)
[[ "$row2" =~ ^File\ not\ found\ in\ module\ NIVO\ \ \ \ \ at\ address\ [0-9A-F]{4}:[0-9A-F]{4}$ ]] ||
  nw_fail "report row: '$row2'"
nw_expect_equal "first row empty" "" "$(nw_row 1)"
nw_expect_equal "row after the report empty" "" "$(nw_row 3)"
nw_expect_equal "closing prompt" "Hit any key to return to system" "$(nw_row 4)"
nw_keys x
status=$(nw_wait_exit)
nw_expect_equal "exit status after the report" 0 "$status"
nw_expect_equal "cursor on the row after the prompt" 4 "$(nw_format '#{cursor_y}')"
nw_expect_same_modes

nw_finish
