#!/usr/bin/env bash
# Two games with standard input and output redirected and the clock frozen:
# the transcript must match byte for byte, the record must be rewritten by the
# first game only, and the exit status must be 0.
set -euo pipefail
source "$NINTHWISE_SOURCE/tests/support/common.bash"
source "$NINTHWISE_SOURCE/tests/support/game_texts.bash"
nw_frozen_clock
nw_scratch
cd "$NW_DIR"

printf 'Noname\r\n 0 \r\n' >data.nxr
# Title key, name, rules key; win, invalid, loss; retry; win, loss; end.
printf 'kAnn\rk2\r3\r1\ry\r1\r2\rn\r' >keys

status=0
nw_frozen "$NINTHWISE" <keys >out || status=$?

{
  cat "$NW_OPENING_TRANSCRIPT"
  printf ' 99 + 63 =?\r\n1= 162  2= 62 \r\n? 2\r\nYeah!\r\n'
  printf ' 90 + 44 =?\r\n1= 134  2= 22 \r\n? 3\r\n'
  printf 'Have you mother told you to follow the rule?\r\n'
  printf ' 85 + 95 =?\r\n1= 180  2= 34 \r\n? 1\r\nYou Lose!\r\n\aYour score is 1 \r\n\r\n'
  printf 'Retry?(Y to retry, other keys to exit.)\r\n? y\r\n'
  printf ' 86 + 15 =?\r\n1= 97  2= 101 \r\n? 1\r\nYeah!\r\n'
  printf ' 45 + 86 =?\r\n1= 74  2= 131 \r\n? 2\r\nYou Lose!\r\n\aYour score is 1 \r\n\r\n'
  printf 'Retry?(Y to retry, other keys to exit.)\r\n? n\r\n'
} >expected

fail=0
if ! cmp -s expected out; then
  echo "transcript differs:"
  diff <(od -c expected) <(od -c out) | head -40
  fail=1
fi
if [ "$status" -ne 0 ]; then
  echo "exit status $status, expected 0"
  fail=1
fi
if [ "$(od -An -c data.nxr | tr -s ' ')" != "$(printf 'Ann\r\n 1 \r\n' | od -An -c | tr -s ' ')" ]; then
  echo "record file:"
  od -c data.nxr
  fail=1
fi
exit $fail
