#!/bin/bash
# Any signal whose default ends a process ends the game as a request to end
# does (USR1, ALRM, ...): the terminal is given back, and the program dies by
# that signal.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
source "$NINTHWISE_SOURCE/tests/errors/signal_waits.bash"
nw_setup

expect_ends_by_signals USR1:editor USR1:prompt ALRM:title

nw_finish
