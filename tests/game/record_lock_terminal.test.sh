#!/usr/bin/env bash
# At the terminal: a game whose save waits for a record locked by another
# process (a save stopped half-way, which never lets go) is
# ended by TERM during that wait as at any wait: the terminal given back
# with its cursor shown, death by the signal, the record as it was.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
command -v python3 > /dev/null || nw_skip "python3 is not installed"
nw_setup
cd "$NW_DIR"

nw_hold_record_lock

# The save holds the record open while it waits for the lock.
saving() { ls -l "/proc/$(nw_pid)/fd" 2> /dev/null | grep -qF -- "$NW_DIR/data.nxr"; }

nw_case "TERM while the save waits for the lock"
nw_start
play_to_the_rules
nw_keys Space
nw_wait_text "GO!"
# The first problem at the frozen clock is won by the pick 2: a score of 1
# beats the record, so the game goes on to save it.
nw_wait_text "1="
nw_keys -l 2
nw_keys Enter
nw_wait_text "Yeah!"
lose_a_turn
nw_wait_text "Your score is 1"
nw_poll 5 saving || nw_fail "the save was not seen waiting"
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit 2)"
expect_terminal_given_back
nw_expect_equal "record" "$(printf 'Noname\r\n 0 \r\n' | od -An -c)" "$(od -An -c data.nxr)"
nw_finish
