#!/bin/bash
# The terminal hung up: a hang-up ends the game whether it polls or waits for
# a key, and whether or not the caller ignores SIGHUP; a SIGHUP that the
# caller ignores stays ignored.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
nw_setup

for case in title:plain editor:plain title:nohup editor:nohup; do
  wait_point=${case%%:*}
  caller=${case#*:}
  nw_case "the pane killed at the $wait_point ($caller)"
  if [[ "$caller" == nohup ]]; then
    nw_start "perl -e '\$SIG{HUP} = \"IGNORE\"; exec @ARGV' \"\$NINTHWISE\""
  else
    nw_start
  fi
  nw_wait_text "Press any key to start..."
  if [[ "$wait_point" == editor ]]; then
    nw_keys x
    nw_wait_row 8 "?"
  fi
  pid=$(nw_pid)
  nw_tmux kill-pane -t nw
  nw_wait_gone "$pid" || {
    nw_fail "the program is still running after the hang-up"
    kill -KILL "$pid" 2> /dev/null
  }
done

nw_case "SIGHUP ignored by the caller stays ignored"
nw_start "perl -e '\$SIG{HUP} = \"IGNORE\"; exec @ARGV' \"\$NINTHWISE\""
nw_wait_text "Press any key to start..."
nw_signal HUP
nw_keys x
nw_wait_text "What's your name please?"
nw_keys_until_exit C-c
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
nw_expect_same_modes

nw_finish
