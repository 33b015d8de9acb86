#!/bin/bash
# A crash gives the terminal back from the signal handler itself, and the
# program still dies by the crash's signal.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
source "$NINTHWISE_SOURCE/tests/errors/signal_waits.bash"
nw_setup

expect_ends_by_signals SEGV:editor BUS:editor FPE:title ABRT:editor ILL:editor SEGV:retry \
  TRAP:editor

nw_finish
