# The game's fixed screens as lines, for the tests that compare what the game
# shows, on a terminal or in a redirected transcript:
#
#   title_lines SCORE HOLDER   The title screen for that record, up to
#                              "Press any key to start...".
#   rules_lines NAME           From the name question, NAME typed, to
#                              "Ready?(Press anykey.)", the rules text on one
#                              line as the game prints it (a terminal of 80
#                              columns wraps it: pipe through `fold -w 80`).
#
# Each line ends in a line feed; `sed 's/$/\r/'` gives the redirected form.

title_lines() {
  printf '%s\n' \
    "       ========Ninthwise v1.2========" \
    "                     A game of ninth sums" \
    "" \
    "               Highscore: $1  by $2" \
    "" \
    "Press any key to start..."
}

rules_lines() {
  printf '%s\n' \
    "What's your name please?" \
    "? $1" \
    "OK, $1,the rule is very easy." \
    "" \
    "You will see some ADD problems. If it equals to 9,19,29..., choose the right answer. Or you should choose the WRONG answer.Enter the number and then ENTER to choose." \
    "" \
    "Ready?(Press anykey.)"
}
