#!/usr/bin/env bash
# The installed game: `cmake --install` places the program, the manual page
# and the record template; the manual page renders without a warning; the
# Debian package installs into this machine, its program plays a game from a
# directory holding a copy of the template, and removing it leaves no file.
# This is the one test that changes the machine, so it needs root.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the Debian package needs root"
  exit 0
fi
source_dir=$NINTHWISE_SOURCE
package=ninthwise
# A write to a program that has died must fail the test, not kill it silently.
trap '' PIPE

work=$(mktemp -d)
installed_by_us=0
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ "$installed_by_us" -eq 1 ] && dpkg -P "$package" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
die() {
  echo "FAIL: $*"
  exit 1
}
# Runs a step quietly, showing its output only when it fails.
quietly() {
  local log=$work/step.log
  "$@" >"$log" 2>&1 || {
    cat "$log"
    die "$*"
  }
}

# Other runs of this test (other build folders, CI) may share the machine:
# one at a time. The lock is advisory and taken on the package database's
# folder, which dpkg itself never flock()s.
exec 9</var/lib/dpkg
flock 9

# dpkg refuses at once while apt or dpkg runs elsewhere: wait for its lock.
dpkg_step() {
  local tries=0 log=$work/dpkg.log
  until dpkg "$@" >"$log" 2>&1; do
    if grep -q 'lock' "$log" && [ $tries -lt 300 ]; then
      tries=$((tries + 1))
      sleep 1
      continue
    fi
    cat "$log"
    die "dpkg $*"
  done
}
package_status() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true; }

if [ -n "$(package_status)" ] && [[ $(package_status) != *not-installed ]]; then
  echo "removing the $package package installed before this test"
  dpkg_step -P "$package"
fi

# The build of its own, so that no other build folder is disturbed.
build=$work/build
quietly cmake -S "$source_dir" -B "$build" -G Ninja -DNINTHWISE_TESTS=OFF
quietly cmake --build "$build"

# Exactly the three files, with their modes, under each prefix the manual
# page names.
check_installed_tree() {
  local stage=$1 prefix=$2
  local expected actual
  expected=$(printf '%s\n' "$prefix/bin/ninthwise" "$prefix/share/man/man6/ninthwise.6" \
    "$prefix/share/ninthwise/data.nxr" | sort)
  actual=$(cd "$stage" && find . -type f -printf '/%P\n' | sort)
  [ "$actual" = "$expected" ] ||
    fail "installed under $prefix: ${actual//$'\n'/ }, expected: ${expected//$'\n'/ }"
  local file mode
  for entry in "bin/ninthwise 755" "share/man/man6/ninthwise.6 644" "share/ninthwise/data.nxr 644"; do
    read -r file mode <<<"$entry"
    [ -e "$stage$prefix/$file" ] || continue
    [ "$(stat -c %a "$stage$prefix/$file")" = "$mode" ] ||
      fail "$prefix/$file has mode $(stat -c %a "$stage$prefix/$file"), expected $mode"
  done
  cmp -s "$stage$prefix/share/ninthwise/data.nxr" "$source_dir/data/data.nxr" ||
    fail "the installed template under $prefix is not the fresh record"
  cmp -s "$stage$prefix/share/man/man6/ninthwise.6" "$source_dir/man/ninthwise.6" ||
    fail "the installed manual page under $prefix is not man/ninthwise.6"
  grep -qF "$prefix/share/ninthwise/data.nxr" "$source_dir/man/ninthwise.6" ||
    fail "the manual page does not name the template at $prefix/share/ninthwise/data.nxr"
}
DESTDIR=$work/stage-default quietly cmake --install "$build"
check_installed_tree "$work/stage-default" /usr/local
DESTDIR=$work/stage-usr quietly cmake --install "$build" --prefix /usr
check_installed_tree "$work/stage-usr" /usr

# The manual page as man renders it, and by the stricter linter: not one
# warning from either.
page=$work/stage-usr/usr/share/man/man6/ninthwise.6
groff -ww -man -Tutf8 "$page" >"$work/page.txt" 2>"$work/groff.log" || fail "groff failed"
[ -s "$work/groff.log" ] && fail "groff warns: $(cat "$work/groff.log")"
[ -s "$work/page.txt" ] || fail "groff rendered nothing"
mandoc -T lint "$page" >"$work/mandoc.log" 2>&1 || fail "mandoc -T lint: $(cat "$work/mandoc.log")"
[ -s "$work/mandoc.log" ] && fail "mandoc -T lint warns: $(cat "$work/mandoc.log")"

# The package.
(cd "$build" && quietly cpack -G DEB -B "$work/package")
debs=("$work"/package/*.deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || die "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "package name $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[[ $(field Version) =~ ^[0-9] ]] || fail "version '$(field Version)'"
maintainer_form='^.+ <[^@]+@[^>]+>$'
[[ $(field Maintainer) =~ $maintainer_form ]] || fail "maintainer '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no description"
for library in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $library "* ]] || fail "Depends lacks $library: $(field Depends)"
done

# What of the package's paths the machine already has: those, and only those,
# may remain after the removal.
mapfile -t contents < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' |
  grep -v '^/*$')
declare -A existed_before
for path in "${contents[@]}"; do
  [ -e "$path" ] && existed_before[$path]=1
done

installed_by_us=1
dpkg_step -i "$deb"
[ "$(package_status)" = "install ok installed" ] || die "after dpkg -i the status is '$(package_status)'"
# dpkg lists the root as "/.", which is no path of the package's own.
mapfile -t listed < <(dpkg -L "$package" | grep -vxF '/.')
declare -A is_listed
for path in "${listed[@]}"; do is_listed[$path]=1; done
for path in /usr/bin/ninthwise /usr/share/man/man6/ninthwise.6 /usr/share/ninthwise/data.nxr; do
  [ -n "${is_listed[$path]:-}" ] || fail "dpkg -L does not list $path"
  [ -f "$path" ] || fail "$path is not installed"
done
if command -v man >/dev/null; then
  [ "$(man -w 6 ninthwise 2>/dev/null)" = /usr/share/man/man6/ninthwise.6 ] ||
    fail "man does not find the page: '$(man -w 6 ninthwise 2>&1)'"
fi

# One game of the installed program, its standard streams on pipes, in a
# directory where the player has copied the template: the first problem is
# answered by the rule and the second against it, so the record of 0 is
# beaten by 1.
play=$work/play
mkdir "$play"
cp /usr/share/ninthwise/data.nxr "$play/"
mkfifo "$play/keys" "$play/screen"
(cd "$play" && exec /usr/bin/ninthwise <keys >screen) &
game_pid=$!
exec 3>"$play/keys" 4<"$play/screen"
# A program that has died shows in the transcript and the checks below.
send() { printf '%s' "$1" >&3 2>/dev/null || true; }
send $'kBob\rk'
turn=0
sum=
for (( ; ; )); do
  read_status=0
  IFS= read -r -t 60 line <&4 || read_status=$?
  # Past 128 the read timed out: the program waits for something it never gets.
  [ $read_status -gt 128 ] && die "the installed program stalled; transcript: $(cat "$play/transcript")"
  [ $read_status -ne 0 ] && [ -z "$line" ] && break
  line=${line%$'\r'}
  printf '%s\n' "$line" >>"$play/transcript"
  if [[ $line =~ ^\ ([0-9]+)\ \+\ ([0-9]+)\ =\?$ ]]; then
    sum=$((BASH_REMATCH[1] + BASH_REMATCH[2]))
  elif [[ $line =~ ^1=\ ([0-9]+)\ \ 2=\ ([0-9]+)\ $ ]] && [ -n "$sum" ]; then
    # The true sum is the pick when it ends in 9, the other answer otherwise.
    if (((sum % 10 == 9) == (BASH_REMATCH[1] == sum))); then good=1 bad=2; else good=2 bad=1; fi
    turn=$((turn + 1))
    if [ $turn -eq 1 ]; then send "$good"$'\r'; else send "$bad"$'\r'; fi
  elif [[ $line == Retry* ]]; then
    send $'n\r'
  fi
  [ $read_status -ne 0 ] && break
done
exec 3>&- 4<&-
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
grep -qxF '               Highscore: 0  by Noname' "$play/transcript" ||
  fail "the title does not show the template's record"
[ "$turn" -eq 2 ] || fail "$turn problems answered, expected 2"
[ "$(tail -n 2 "$play/transcript")" = $'Retry?(Y to retry, other keys to exit.)\n? n' ] ||
  fail "the game did not end at the retry question"
[ "$(od -An -c "$play/data.nxr")" = "$(printf 'Bob\r\n 1 \r\n' | od -An -c)" ] ||
  fail "record after the game: $(od -An -c "$play/data.nxr")"
if [ "$failures" -ne 0 ]; then
  echo "transcript:"
  cat "$play/transcript"
fi

# Removal: every path the package brought is gone again, not only its files.
dpkg_step -r "$package"
left_behind() {
  for path in "${listed[@]}"; do
    [ -n "${existed_before[$path]:-}" ] || [ ! -e "$path" ] || fail "left behind after dpkg $1: $path"
  done
}
left_behind -r
dpkg_step -P "$package"
installed_by_us=0
left_behind -P
[ -z "$(package_status)" ] || [[ $(package_status) == *not-installed ]] ||
  fail "after dpkg -P the status is '$(package_status)'"

[ "$failures" -eq 0 ] || exit 1
echo "installed, played and removed cleanly"
