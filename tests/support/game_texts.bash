# The game's opening screens as lines, for the tests that compare what the
# game shows, on a terminal or in a redirected transcript. The texts come
# from opening.transcript beside this file (the opening for the record
# Noname with 0 and the name Ann, as a redirected run writes it, which the
# in-process tests check against their own copy):
#
#   title_lines SCORE HOLDER   The title screen for that record, up to
#                              "Press any key to start...".
#   rules_lines NAME           From the name question, NAME typed, to
#                              "Ready?(Press anykey.)", the rules text on one
#                              line as the game prints it (a terminal of 80
#                              columns wraps it: pipe through `fold -w 80`).
#
# Each line ends in a line feed alone; `sed 's/$/\r/'` gives the redirected
# form. The whole transcript, bytes and all, is $NW_OPENING_TRANSCRIPT.

NW_OPENING_TRANSCRIPT=$NINTHWISE_SOURCE/tests/support/opening.transcript
# Empty lines in place of a file that is not there would read as a game
# that printed nothing.
if [[ ! -r "$NW_OPENING_TRANSCRIPT" ]]; then
  echo "cannot read the test data $NW_OPENING_TRANSCRIPT" >&2
  exit 1
fi

# Line FIRST to LAST of the transcript, without its CR and the bell.
opening_lines() { tr -d '\r\a' < "$NW_OPENING_TRANSCRIPT" | sed -n "$1,$2p"; }

title_lines() {
  local line n=0
  while IFS= read -r line; do
    # The record's row: "Highscore:", the score's display form, " by ", holder.
    ((++n == 4)) && line="${line%"0  by Noname"}$1  by $2"
    printf '%s\n' "$line"
  done < <(opening_lines 1 6)
}

rules_lines() {
  local line n=0
  while IFS= read -r line; do
    ((++n == 2)) && line="${line%Ann}$1"
    ((n == 3)) && line="OK, $1,${line#"OK, Ann,"}"
    printf '%s\n' "$line"
  done < <(opening_lines 7 13)
}
