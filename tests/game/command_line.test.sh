#!/usr/bin/env bash
# The command line and the first start without a record, with the standard
# streams redirected: --help, --version and a refused argument answer with
# their status and touch neither standard input nor the record; a start in a
# directory without a record ends with the game's report, then one line on
# standard error naming the fresh record beside the program by a command
# that works as printed, wherever the program and its template stand.
set -uo pipefail
source "$NINTHWISE_SOURCE/tests/support/common.bash"
nw_scratch
work=$NW_DIR
fresh=$NINTHWISE_SOURCE/data/data.nxr
refusal_end="; see 'ninthwise --help'"
not_found="File not found in module NIVO     at address "

# run PROGRAM DIRECTORY ARGUMENT...: the program in DIRECTORY, standard
# input on keys (a file the caller has written), output and error kept;
# sets status, and stdin_offset to how far it read its input.
run() {
  local program=$1 directory=$2
  shift 2
  stdin_offset=$(cd "$directory" && exec 5<"$work/keys" && {
    "$program" "$@" <&5 >"$work/out" 2>"$work/err"
    echo $? >"$work/status"
    # The descriptor's offset is the one the program shared.
    sed -n 's/^pos:[[:space:]]*//p' /proc/self/fdinfo/5
  })
  status=$(cat "$work/status")
}

# The directory with a record, as it stands (names, bytes, times).
snapshot() { (cd "$1" && find . -printf '%P %s %T@ %M\n' | sort && cat data.nxr); }

# The version as GNU's standards have it, its copyright line the licence's.
copyright=$(head -n 1 "$NINTHWISE_SOURCE/LICENSE")
version="ninthwise 1.2
${copyright/(c)/(C)}
License MIT: <https://spdx.org/licenses/MIT.html>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."

played=$work/played
mkdir "$played"
cp "$fresh" "$played/data.nxr"
printf 'kAnn\rk' >"$work/keys"

nw_case "the answers that are no game"
while IFS='|' read -r name arguments expected_status expected_out expected_err; do
  read -ra argv <<<"$arguments"
  before=$(snapshot "$played")
  run "$NINTHWISE" "$played" "${argv[@]}"
  [ "$status" -eq "$expected_status" ] || nw_fail "$name: status $status, expected $expected_status"
  [ "$stdin_offset" = 0 ] || nw_fail "$name: standard input read up to $stdin_offset"
  [ "$(snapshot "$played")" = "$before" ] || nw_fail "$name: the directory or its record changed"
  case $expected_out in
  usage) [ "$(head -n 1 "$work/out")" = "Usage: ninthwise [--help | --version]" ] ||
    nw_fail "$name: output $(head -n 3 "$work/out")" ;;
  version) [ "$(cat "$work/out")" = "$version" ] || nw_fail "$name: output '$(cat "$work/out")'" ;;
  *) [ "$(cat "$work/out")" = "$expected_out" ] || nw_fail "$name: output '$(cat "$work/out")'" ;;
  esac
  [ "$(cat "$work/err")" = "$expected_err" ] || nw_fail "$name: error '$(cat "$work/err")'"
done <<EOF
help|--help|0|usage|
version|--version|0|version|
version first|--version --help|0|version|
help before the options' end|--help --|0|usage|
an unknown option|--bogus|2||ninthwise: unknown argument '--bogus'$refusal_end
an operand after help|--help extra|2||ninthwise: unknown argument 'extra'$refusal_end
an option after the options' end|-- --help|2||ninthwise: unknown argument '--help'$refusal_end
EOF

nw_case "a usage or a version that does not reach its reader is a failure, and says so"
for option in --help --version; do
  status=0
  (cd "$played" && "$NINTHWISE" $option >/dev/full 2>"$work/err") || status=$?
  [ "$status" -eq 1 ] || nw_fail "$option into a full device: status $status, expected 1"
  [ "$(cat "$work/err")" = "ninthwise: write error: No space left on device" ] ||
    nw_fail "$option into a full device: error '$(cat "$work/err")'"
done

nw_case "the options' end alone: the game"
run "$NINTHWISE" "$played" --
[ "$status" -eq 0 ] || nw_fail "--: status $status"
grep -qaF "OK, Ann,the rule is very easy." "$work/out" || nw_fail "--: no game: $(head -c 300 "$work/out")"

nw_case "an argument's bytes that are not printable text in the locale are shown as \\xHH"
# C1 controls (CSI, OSC) as bytes of their own and in UTF-8 never reach the
# terminal raw; the locale's own letters do. The Latin-1 locale is made for
# the test alone.
latin1_locales=$work/locales
latin1=de_DE.ISO-8859-1
mkdir -p "$latin1_locales"
localedef -i de_DE -f ISO-8859-1 "$latin1_locales/$latin1" >/dev/null 2>&1 ||
  echo "not tried under $latin1: localedef could not make it here"
while IFS='|' read -r locale argument shown; do
  if [ "$locale" = "$latin1" ] && [ ! -f "$latin1_locales/$latin1/LC_CTYPE" ]; then continue; fi
  printf -v argument '%b' "$argument"
  printf -v shown '%b' "$shown"
  (cd "$played" && LOCPATH=$latin1_locales LC_ALL=$locale "$NINTHWISE" "$argument" \
    </dev/null >"$work/out" 2>"$work/err") && nw_fail "$locale $shown: accepted"
  [ "$(cat "$work/err")" = "ninthwise: unknown argument '$shown'$refusal_end" ] ||
    nw_fail "$locale: $(od -An -c "$work/err")"
done <<'CASES'
C.UTF-8|\xc2\x9b2J\xc2\x9d0;x\x07|\\xc2\\x9b2J\\xc2\\x9d0;x\\x07
C.UTF-8|\x9b2J|\\x9b2J
C.UTF-8|Zo\xc3\xab|Zo\xc3\xab
C|Zo\xc3\xab\x9b|Zo\\xc3\\xab\\x9b
de_DE.ISO-8859-1|Zo\xeb\x9b2J\x1b|Zo\xeb\\x9b2J\\x1b
CASES

# first_start NAME PROGRAM: the program in an empty directory; sets hint to
# its standard error and checks that the game's own report came first.
first_start() {
  local name=$1 program=$2
  rm -rf "$work/empty" && mkdir "$work/empty"
  : >"$work/keys"
  run "$program" "$work/empty"
  [ "$status" -eq 0 ] || nw_fail "$name: status $status"
  grep -qa "^$not_found" "$work/out" || nw_fail "$name: no report: $(od -c "$work/out" | head -n 3)"
  hint=$(cat "$work/err")
  [ "$(wc -l <"$work/err")" -eq 1 ] || nw_fail "$name: standard error holds $(cat "$work/err")"
}

# The path that a hint's command copies, read as the shell reads it.
hint_template() {
  local words=()
  [[ $1 == "ninthwise: no record file data.nxr here; to play here: cp "* ]] || return 0
  eval "words=(${1#*; to play here: })"
  [ "${#words[@]}" -eq 3 ] && [ "${words[2]}" = . ] && echo "${words[1]}"
}

# copy_and_play NAME: the hint's command typed in the empty directory gives
# it the fresh record, which the next start plays with; that start says
# nothing on standard error.
copy_and_play() {
  local name=$1 program=$2 command=${hint#*; to play here: }
  [[ $hint == "ninthwise: no record file data.nxr here; to play here: cp "*" ." ]] ||
    { nw_fail "$name: hint '$hint'"; return; }
  (cd "$work/empty" && eval "$command") || nw_fail "$name: the hint's command failed: $command"
  cmp -s "$work/empty/data.nxr" "$fresh" || { nw_fail "$name: the command gave no fresh record"; return; }
  printf 'k' >"$work/keys"
  run "$program" "$work/empty"
  grep -qaF "Highscore: 0  by Noname" "$work/out" || nw_fail "$name: no game after the copy"
  [ ! -s "$work/err" ] || nw_fail "$name: standard error after the copy: $(cat "$work/err")"
}

nw_case "a first start in the build tree"
first_start "build tree" "$NINTHWISE"
copy_and_play "build tree" "$NINTHWISE"
template=$(hint_template "$hint")
[ -f "$template" ] || nw_fail "the build tree's template $template is not there"
template_from_program=$(realpath -m --relative-to="$(dirname "$NINTHWISE")" "$template")

nw_case "moved with its template under a name a shell would split"
# The command still works as printed.
moved="$work/Ann's games/\$HOME"
mkdir -p "$moved/games" "$(dirname "$moved/games/$template_from_program")"
cp "$NINTHWISE" "$moved/games/ninthwise"
cp "$fresh" "$moved/games/$template_from_program"
first_start "moved with its template" "$moved/games/ninthwise"
case $hint in
*"'$work/Ann'\\''s games/\$HOME/"*) ;;
*) nw_fail "moved with its template: the path is not quoted for the shell: $hint" ;;
esac
copy_and_play "moved with its template" "$moved/games/ninthwise"

nw_case "without a template beside it, the program names none"
mkdir "$work/alone"
cp "$NINTHWISE" "$work/alone/ninthwise"
first_start "no template" "$work/alone/ninthwise"
[ "$hint" = "ninthwise: no record file data.nxr here; to play here, copy the fresh one that came \
with the game (man 6 ninthwise)" ] || nw_fail "no template: hint '$hint'"

nw_case "a link by the record's name that leads nowhere"
# It is the player's own: no command to copy through it.
rm -rf "$work/empty" && mkdir "$work/empty"
ln -s nowhere "$work/empty/data.nxr"
: >"$work/keys"
run "$NINTHWISE" "$work/empty"
grep -q 'no record file' "$work/err" && nw_fail "a dangling link: hint '$(cat "$work/err")'"

nw_case "the program's place without /proc"
# The name the program was started by names it when it holds a slash,
# relative or not; a bare name, as PATH finds a program, names no folder and
# so no template.
if nw_private_mounts_work; then
  while IFS='|' read -r name started_as expected; do
    rm -rf "$work/empty" && mkdir "$work/empty"
    (cd "$work/empty" && unshare -m -- bash -c 'mount -t tmpfs none /proc && exec -a "$1" "$2"' \
      hide "$started_as" "$NINTHWISE" </dev/null >/dev/null 2>"$work/err")
    [ "$(hint_template "$(cat "$work/err")")" = "$expected" ] ||
      nw_fail "without /proc, started as $name: '$(cat "$work/err")'"
  done <<EOF
an absolute path|$NINTHWISE|$template
a relative path|$(realpath -m --relative-to="$work/empty" "$NINTHWISE")|$template
a bare name|ninthwise|
EOF
else
  echo "not tried without /proc: no private mount namespace here"
fi

nw_finish
