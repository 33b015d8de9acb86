#!/bin/bash
# The game's waits against what a hostile terminal or machine sends: mouse
# reports at the key waits and in the line editor, and a signal while the
# output is stuck in a pipe that nobody reads.
source "$NINTHWISE_SOURCE/tests/support/tmux.bash"
nw_setup

# The mouse reports of one click at the top left, pressed and released, in
# the X10, SGR and rxvt forms, as hexadecimal bytes for send-keys -H.
mouse_clicks=(
  1b 5b 4d 20 21 21 1b 5b 4d 23 21 21
  1b 5b 3c 30 3b 31 3b 31 4d 1b 5b 3c 30 3b 31 3b 31 6d
  1b 5b 33 32 3b 31 3b 31 4d 1b 5b 33 35 3b 31 3b 31 4d
)

nw_case "mouse reports are no key at the title and no text at the name prompt"
nw_start
nw_wait_text "Press any key to start..."
nw_wait_settled
nw_keys -H "${mouse_clicks[@]}"
# Had a report counted as a key, this letter would be typed into the name.
nw_keys x
nw_wait_text "What's your name please?"
nw_wait_settled
nw_keys -H "${mouse_clicks[@]}"
nw_keys -l Bo
nw_keys -H "${mouse_clicks[@]}"
nw_keys Enter
nw_wait_text "Ready?(Press anykey.)"
greeting=$(nw_screen | grep -F "OK, ")
nw_expect_equal "the name as typed" "OK, Bo,the rule is very easy." "$greeting"
nw_signal TERM
nw_wait_exit > /dev/null

# A redirected game whose output nobody reads: it fills the pipe and waits
# to write. TERM must still end it, by the signal, and soon.
nw_case "TERM ends a game whose standard output is a full pipe"
keys="$NW_DIR/keys"
{
  printf 'x\rName\rx'
  for ((i = 0; i < 20000; i++)); do printf '3\r'; done
} > "$keys"
mkfifo "$NW_DIR/stuck"
# Held open for reading and never read, so the game's writes back up.
exec {holder}<> "$NW_DIR/stuck"
(cd "$NW_DIR" && exec "$NINTHWISE" < "$keys" > "$NW_DIR/stuck") &
game=$!
# Blocked once it sleeps in the kernel waiting on the pipe.
blocked() {
  local wchan
  wchan=$(cat "/proc/$game/wchan" 2> /dev/null) || return 1
  [[ "$wchan" == *poll* || "$wchan" == *pipe_write* ]]
}
nw_poll "$NW_TIMEOUT" blocked || nw_fail "the game never waited on its output"
kill -TERM "$game"
if nw_poll 5 nw_process_gone "$game"; then
  status=0
  wait "$game" || status=$?
  nw_expect_equal "ended by TERM" $((128 + $(kill -l TERM))) "$status"
else
  nw_fail "the game did not end within 5 s of TERM"
  kill -KILL "$game" 2> /dev/null
  wait "$game" 2> /dev/null
fi
exec {holder}<&-

nw_finish
