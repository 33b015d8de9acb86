#!/usr/bin/env bash
# The whole program at a pseudo-terminal (util-linux's script) under a UTF-8
# and a Latin-1 locale: the record's holder, kept in the code page, shows in
# the locale's character set; a name typed in it comes back in the greeting;
# a character the code page lacks rings the bell and is not taken; and no
# byte of the other character set reaches the terminal. The Latin-1 locale
# is generated into the scratch folder.
set -uo pipefail
source "$NINTHWISE_SOURCE/tests/support/common.bash"
command -v script >/dev/null || nw_skip "script (util-linux) is not installed"
# A key written after the game ended must not kill the test.
trap "" PIPE
nw_scratch
work=$NW_DIR
latin1=de_DE.ISO-8859-1
locales=$work/locales
mkdir -p "$locales"
localedef -i de_DE -f ISO-8859-1 "$locales/$latin1" >/dev/null 2>&1
[ -f "$locales/$latin1/LC_CTYPE" ] ||
  echo "not tried under $latin1: localedef could not make it here (Debian's locales package)"

# The output so far holds TEXT (printf's escapes allowed) after byte FROM.
shows() {
  local text output
  printf -v text '%b' "$2"
  output=$(tail -c +"$(($1 + 1))" "$work/screen")
  [[ $output == *"$text"* ]]
}
size() { stat -c %s "$work/screen"; }
type_keys() { printf '%b' "$1" >&3; }
key_until_gone() {
  nw_process_gone "$1" && return 0
  type_keys k 2>/dev/null
  return 1
}

# play TERM LOCALE HOLDER TYPED-NAME NAME-SHOWN NOT-IN-CODE-PAGE FOREIGN-BYTE
play() {
  local term=$1 locale=$2 holder=$3 typed=$4 shown=$5 lacking=$6 foreign=$7 from
  nw_case "TERM=$term under $locale"
  rm -rf "$work/play" && mkdir "$work/play"
  # Zoë Ünal with 7, in the code page.
  printf 'Zo\x89 \x9anal\r\n 7 \r\n' >"$work/play/data.nxr"
  rm -f "$work/keys" && mkfifo "$work/keys"
  (cd "$work/play" && exec env LOCPATH="$locales" LC_ALL="$locale" TERM="$term" \
    script -qfec "$NINTHWISE" /dev/null <"$work/keys" >"$work/screen" 2>&1) &
  local pid=$!
  exec 3>"$work/keys"
  nw_poll "$NW_TIMEOUT" shows 0 "Highscore: 7  by $holder\r" ||
    nw_fail "the title: $(od -An -c "$work/screen" | head -n 12)"
  nw_poll "$NW_TIMEOUT" shows 0 "Press any key to start..." || nw_fail "no title"
  type_keys k
  nw_poll "$NW_TIMEOUT" shows 0 "What's your name please?" || nw_fail "no name question"
  # The editor waits: the cursor shown, or on a dumb terminal the prompt.
  if [ "$term" = dumb ]; then
    nw_poll "$NW_TIMEOUT" shows 0 "please?\r\n? " || nw_fail "the editor does not wait"
  else
    nw_poll "$NW_TIMEOUT" shows 0 "\x1b[?25h" || nw_fail "the editor does not wait"
  fi
  from=$(size)
  type_keys "$lacking"
  nw_poll "$NW_TIMEOUT" shows "$from" "\a" || nw_fail "no bell for a character the code page lacks"
  type_keys "$typed\r"
  nw_poll "$NW_TIMEOUT" shows "$from" "OK, $shown,the rule is very easy." ||
    nw_fail "the greeting: $(tail -c +"$((from + 1))" "$work/screen" | od -An -c | head -n 8)"
  nw_poll "$NW_TIMEOUT" shows "$from" "Ready?(Press anykey.)" || nw_fail "no rules"
  type_keys k
  nw_poll "$NW_TIMEOUT" shows "$from" "=?\r\n1= " || nw_fail "no problem"
  nw_poll "$NW_TIMEOUT" shows "$from" "\n? " || nw_fail "no answer's prompt"
  # Ctrl-C at the answer's prompt, then keys for a closing prompt, which
  # drops the keys typed ahead before it waits: a key until the game ends.
  from=$(size)
  type_keys '\003'
  nw_poll "$NW_TIMEOUT" shows "$from" "*Break*" || nw_fail "no break"
  nw_poll "$NW_TIMEOUT" key_until_gone "$pid" || nw_fail "the game did not end: $(tail -c 300 "$work/screen" | od -An -c)"
  exec 3>&-
  wait "$pid" 2>/dev/null
  shows 0 "$foreign" && nw_fail "a byte of another character set reached the terminal"
  return 0
}

# A dumb terminal gets the characters the same way.
for term in xterm dumb; do
  play "$term" C.UTF-8 'Zo\xc3\xab \xc3\x9cnal' 'Gr\xc3\xbc\xc3\x9f Dich' \
    'Gr\xc3\xbc\xc3\x9f Dich' '\xe2\x82\xac' '\xeb'
  if [ -f "$locales/$latin1/LC_CTYPE" ]; then
    play "$term" "$latin1" 'Zo\xeb \xdcnal' 'Gr\xfc\xdf Dich' 'Gr\xfc\xdf Dich' '\xa4' '\xc3'
  fi
done

nw_finish
