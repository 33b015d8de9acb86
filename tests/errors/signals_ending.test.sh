#!/bin/bash
# The terminal is given back when a request to end comes from outside (a
# termination, a hang-up, an interrupt, a quit) at any of the game's waits.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
source "$NINTHWISE_SOURCE/tests/errors/signal_waits.bash"
nw_setup

expect_ends_by_signals TERM:title HUP:title INT:title QUIT:title TERM:editor HUP:editor \
  TERM:retry INT:prompt TERM:prompt

nw_finish
