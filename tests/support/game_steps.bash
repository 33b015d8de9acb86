# Steps through the game in a tmux pane, for tests that source tmux.bash:
#
#   play_to_the_rules   From the title screen to "Ready?(Press anykey.)", with
#                       the name Bo.
#   play_to_the_retry   From there through one lost turn to the retry
#                       question; the window has scrolled by then.
#   play_to_the_end     From there to the normal end: no retry.
#   losing_pick         The pick (1 or 2) that loses the turn on the screen.

# The true sum when it does not end in 9, the other answer when it does.
losing_pick() {
  local problem answers a b first sum
  problem=$(nw_screen | grep -E '^ ?-?[0-9]+ \+ ?-?[0-9]+ =\?$' | tail -n 1)
  answers=$(nw_screen | grep -E '^1= ?[0-9]+ +2= ?[0-9]+$' | tail -n 1)
  problem=${problem//+/ }
  problem=${problem%=?}
  read -r a b <<< "$problem"
  first=$(sed -E 's/^1= ?([0-9]+).*/\1/' <<< "$answers")
  sum=$((a + b))
  if ((sum % 10 == 9)); then
    [[ "$first" == "$sum" ]] && echo 2 || echo 1
  else
    [[ "$first" == "$sum" ]] && echo 1 || echo 2
  fi
}

play_to_the_rules() {
  nw_wait_text "Press any key to start..." || return 1
  nw_keys x
  nw_wait_text "What's your name please?" || return 1
  nw_keys -l Bo
  nw_keys Enter
  nw_wait_text "Ready?(Press anykey.)"
}

play_to_the_retry() {
  nw_keys Space
  nw_wait_text "GO!" || return 1
  nw_wait_text "1=" || return 1
  nw_wait_settled
  nw_keys -l "$(losing_pick)"
  nw_keys Enter
  nw_wait_text "Retry?(Y to retry, other keys to exit.)" || return 1
  nw_wait_settled
}

play_to_the_end() {
  play_to_the_retry || return 1
  nw_keys -l n
  nw_keys Enter
}
