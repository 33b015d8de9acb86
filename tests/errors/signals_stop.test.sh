#!/bin/bash
# A stop and a continue from outside give the terminal back while stopped
# and redraw the game after; a resize of the window redraws it too.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
source "$NINTHWISE_SOURCE/tests/support/game_steps.bash"
source "$NINTHWISE_SOURCE/tests/errors/signal_waits.bash"
nw_setup

nw_case "SIGTSTP from outside: the terminal given back while stopped, the game redrawn after"
go_to editor
before=$(nw_screen)
nw_signal TSTP
nw_wait_stopped || nw_fail "the program did not stop"
nw_expect_equal "modes while stopped" "$(cat "$NW_RUN/stty.before")" "$(nw_modes_now)"
nw_expect_equal "cursor while stopped" 1 "$(nw_format '#{cursor_flag}')"
nw_expect_equal "scroll region while stopped" "0-24" \
  "$(nw_format '#{scroll_region_upper}-#{scroll_region_lower}')"
scribble_on_pane
nw_continue
nw_poll "$NW_TIMEOUT" screen_is "$before" || {
  nw_fail "the screen was not redrawn after continuing"
  nw_show_screen
}
nw_expect_equal "cursor after continuing" "1 7 4" \
  "$(nw_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
# The keyboard is raw again: the line goes on where it was.
nw_keys -l b
nw_keys Enter
nw_wait_text "OK, Bob,the rule is very easy."
nw_keys_until_exit C-c
nw_expect_equal "exit status" 0 "$(nw_wait_exit)"
expect_terminal_given_back 1 "$(title_row)"

nw_case "SIGSTOP then SIGCONT from outside: the game redrawn"
go_to title
before=$(nw_screen)
nw_signal STOP
nw_wait_stopped || nw_fail "the program did not stop"
scribble_on_pane
nw_continue
nw_poll "$NW_TIMEOUT" screen_is "$before" || {
  nw_fail "the screen was not redrawn after continuing"
  nw_show_screen
}
nw_expect_equal "cursor after continuing" 0 "$(nw_format '#{cursor_flag}')"
nw_keys x
nw_wait_text "What's your name please?"
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit)"
nw_expect_same_modes

# The game keeps the 80 by 25 screen it started with; a smaller window
# shows its top left corner, a larger one all of it again. The pane is
# scribbled on first, so only the game's own redrawing can show its text.
nw_case "resizing the window redraws the game, clipped, from its own screen"
go_to editor
full=$(nw_screen)
scribble_on_pane
nw_tmux resize-window -t nw -x 60 -y 20
clipped=$(cut -c 1-60 <<< "$full" | sed 's/[[:space:]]*$//' | head -n 20)
nw_poll "$NW_TIMEOUT" screen_is "$clipped" || {
  nw_fail "the smaller window does not show the game's top left corner"
  nw_show_screen
}
scribble_on_pane
nw_tmux resize-window -t nw -x 100 -y 30
grown=$(printf '%s\n' "$full" "" "" "" "" "")
nw_poll "$NW_TIMEOUT" screen_is "$grown" || {
  nw_fail "the larger window does not show the whole game again"
  nw_show_screen
}
nw_expect_equal "cursor after the resizes" "1 7 4" \
  "$(nw_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
# Lines still wrap at the game's own 80 columns.
nw_keys Enter
nw_wait_text "You will see some ADD problems. If it equals to 9,19,29..., choose the right ans"
nw_signal TERM
nw_expect_equal "exit status" 143 "$(nw_wait_exit)"
nw_expect_same_modes

nw_finish
