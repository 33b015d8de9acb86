# Steps through the game in a tmux pane, for tests that source tmux.bash:
#
#   play_to_the_rules   From the title screen to "Ready?(Press anykey.)", with
#                       the name Bo.
#   play_to_the_retry   From there through one lost turn to the retry
#                       question; the window has scrolled by then.
#   play_to_the_end     From there to the normal end: no retry.
#   losing_pick         The pick (1 or 2) that loses the turn on the screen;
#                       a failure status when no pick loses it.
#   lose_a_turn         Answer the turns on the screen until one is lost.
#   expect_terminal_given_back [ROW TEXT]
#                       After the end: the pane's modes as before the game,
#                       the cursor shown, the whole screen as the scroll
#                       region; with ROW and TEXT, that row of the game's
#                       text still on the screen.
#
# Also the game's fixed screens as lines (game_texts.bash).

source "$NINTHWISE_SOURCE/tests/support/game_texts.bash"

# The true sum when it does not end in 9, the other answer when it does.
# When the decoy is the true sum, both answers are it and either pick wins.
losing_pick() {
  local problem answers a b first second sum
  problem=$(nw_screen | grep -E '^ ?-?[0-9]+ \+ ?-?[0-9]+ =\?$' | tail -n 1)
  answers=$(nw_screen | grep -E '^1= ?[0-9]+ +2= ?[0-9]+$' | tail -n 1)
  problem=${problem//+/ }
  problem=${problem%=?}
  read -r a b <<< "$problem"
  read -r first second <<< "$(sed -E 's/^1= ?([0-9]+) +2= ?([0-9]+)$/\1 \2/' <<< "$answers")"
  sum=$((a + b))
  ((first != second)) || return 1
  if ((sum % 10 == 9)); then
    ((first == sum)) && echo 2 || echo 1
  else
    ((first == sum)) && echo 1 || echo 2
  fi
}

# A turn that no pick loses is won, and the next one is played, so the game
# ends at a known turn whatever it draws.
lose_a_turn() {
  local pick turns
  for turns in 1 2 3 4 5 6 7 8 9 10; do
    nw_wait_text "1=" || return 1
    nw_wait_settled
    if pick=$(losing_pick); then
      nw_keys -l "$pick"
      nw_keys Enter
      return 0
    fi
    nw_keys -l 1
    nw_keys Enter
    nw_wait_settled
  done
  nw_fail "ten turns in a row that no pick loses"
  return 1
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
  lose_a_turn || return 1
  nw_wait_text "Retry?(Y to retry, other keys to exit.)" || return 1
  nw_wait_settled
}

play_to_the_end() {
  play_to_the_retry || return 1
  nw_keys -l n
  nw_keys Enter
}

expect_terminal_given_back() {
  nw_expect_same_modes
  nw_expect_equal "cursor visible" 1 "$(nw_format '#{cursor_flag}')"
  nw_expect_equal "scroll region" "0-24" \
    "$(nw_format '#{scroll_region_upper}-#{scroll_region_lower}')"
  if (($# == 2)); then
    nw_expect_equal "text kept on the screen" "$2" "$(nw_row "$1")"
  fi
}
