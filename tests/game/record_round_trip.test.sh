#!/usr/bin/env bash
# The record file through runs of the real program: the fresh installation's
# record on the title, then each run shows what the previous one wrote.
source "$NINTHWISE_SOURCE/tests/support/record_runs.bash"
nw_strict
record_setup

cp "$NINTHWISE_SOURCE/data/data.nxr" data.nxr
expect_record "fresh installation" $'Noname\r\n 0 \r\n'

play "$ann_scores_1"
expect_output "first run" $'               Highscore: 0  by Noname\r\n'
expect_record "after Ann's 1" $'Ann\r\n 1 \r\n'
[ "$status" -eq 0 ] || nw_fail "first run: exit status $status"

# A lost first turn does not beat 1: the record stays.
play $'kBob\rk1\rn\r'
expect_output "second run" $'               Highscore: 1  by Ann\r\n'
expect_record "after Bob's 0" $'Ann\r\n 1 \r\n'

# A name with a comma, typed in double quotes, is stored quoted and read
# back whole by the next run, with the real score.
play $'k"Smith, J"\rk2\r2\r1\rn\r'
expect_output "third run" "Your score is 2 "
expect_record "after Smith, J's 2" $'"Smith, J"\r\n 2 \r\n'
play $'kBob\rk1\rn\r'
expect_output "fourth run" $'               Highscore: 2  by Smith, J\r\n'

# Two games in one run: the second beats the record read at the start but
# not the one the first game wrote, and leaves it.
printf 'Noname\r\n 0 \r\n' >data.nxr
play $'kAnn\rk2\r2\r1\ry\r1\r2\rn\r'
expect_output "second game" $'? y\r\n 86 + 15 =?\r\n1= 97  2= 101 \r\n? 1\r\nYeah!'
expect_output "second game's score" "Your score is 1 "
expect_record "after a 2 and a 1 in one run" $'Ann\r\n 2 \r\n'

expect_no_leftovers "round trip"
nw_finish
