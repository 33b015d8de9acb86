#!/usr/bin/env bash
# The installed game: built as a Debian packager builds it, without a
# warning, the same program as a build in other folders and naming none of
# them; `cmake --install` places the program, the manual page, the record
# template and the licence, and the uninstall target takes them away again;
# no installed program carries a .comment section; each installed program,
# started where there is no record, names the template installed beside it;
# the manual page renders without a warning; the Debian package passes
# lintian without an error, a warning or a pedantic note, names as its
# maintainer the contact the README and --help give, installs into a private
# root of its own, its program answers --version and --help and plays a game
# from a directory holding a copy of the template, and removing it leaves no
# file. The machine's own package database and file system are not touched.
set -euo pipefail
source "$NINTHWISE_SOURCE/tests/support/common.bash"
[ "$(id -u)" -eq 0 ] || nw_skip "dpkg installs a package only as root, even into a private root"
for tool in cpack dpkg dpkg-buildflags dpkg-deb dpkg-query lintian groff mandoc gzip strings readelf; do
  command -v "$tool" >/dev/null || nw_skip "$tool is not installed"
done
nw_frozen_clock
source_dir=$NINTHWISE_SOURCE
package=ninthwise
# A write to a program that has died must fail the test, not kill it silently.
trap '' PIPE

# The scratch folder goes on exit with whatever still runs in it, the game
# too.
nw_scratch
work=$NW_DIR

die() {
  nw_fail "$*"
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

# The build of its own, so that no other build folder is disturbed, as a
# Debian packager makes it: the distribution's flags (which map the source
# folder away themselves, and want the preprocessor's flags with the
# compiler's), and any warning an error.
eval "$(cd "$source_dir" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
build=$work/build
quietly cmake -S "$source_dir" -B "$build" -G Ninja -DNINTHWISE_TESTS=OFF -DNINTHWISE_WERROR=ON
quietly cmake --build "$build"

# The same sources built in other folders give the same program: the
# packager's flags map only the first folder, so the project's own flags
# must map the others. No folder of either build is in the program.
copy=$work/elsewhere/ninthwise-source
mkdir -p "$copy"
(cd "$source_dir" && cp -R CMakeLists.txt LICENSE cmake data man packaging src "$copy/")
quietly cmake -S "$copy" -B "$work/elsewhere/build" -G Ninja -DNINTHWISE_TESTS=OFF -DNINTHWISE_WERROR=ON
quietly cmake --build "$work/elsewhere/build" --target ninthwise
cmp -s "$build/src/ninthwise" "$work/elsewhere/build/src/ninthwise" ||
  nw_fail "two builds of the same sources in two folders give two programs"
for folder in "$source_dir" "$work"; do
  ! strings -a "$build/src/ninthwise" | grep -qF "$folder" || nw_fail "the program names $folder"
done

# Exactly these files, with their modes, under each prefix the manual page
# names.
check_installed_tree() {
  local stage=$1 prefix=$2
  local expected actual
  expected=$(printf '%s\n' "$prefix/games/ninthwise" "$prefix/share/man/man6/ninthwise.6.gz" \
    "$prefix/share/ninthwise/data.nxr" "$prefix/share/doc/ninthwise/copyright" | sort)
  actual=$(cd "$stage" && find . -type f -printf '/%P\n' | sort)
  [ "$actual" = "$expected" ] ||
    nw_fail "installed under $prefix: ${actual//$'\n'/ }, expected: ${expected//$'\n'/ }"
  local file mode
  for entry in "games/ninthwise 755" "share/man/man6/ninthwise.6.gz 644" \
    "share/ninthwise/data.nxr 644" "share/doc/ninthwise/copyright 644"; do
    read -r file mode <<<"$entry"
    [ -e "$stage$prefix/$file" ] || continue
    [ "$(stat -c %a "$stage$prefix/$file")" = "$mode" ] ||
      nw_fail "$prefix/$file has mode $(stat -c %a "$stage$prefix/$file"), expected $mode"
  done
  cmp -s "$stage$prefix/share/ninthwise/data.nxr" "$source_dir/data/data.nxr" ||
    nw_fail "the installed template under $prefix is not the fresh record"
  cmp -s <(gzip -dc "$stage$prefix/share/man/man6/ninthwise.6.gz") "$source_dir/man/ninthwise.6" ||
    nw_fail "the installed manual page under $prefix is not man/ninthwise.6"
  cmp -s "$stage$prefix/share/doc/ninthwise/copyright" "$source_dir/LICENSE" ||
    nw_fail "the installed copyright file under $prefix is not the LICENSE"
  grep -qF "$prefix/share/ninthwise/data.nxr" "$source_dir/man/ninthwise.6" ||
    nw_fail "the manual page does not name the template at $prefix/share/ninthwise/data.nxr"
}
# The compiler's notes of its version (which the startup files bring in) are
# not in an installed program.
check_no_comment() {
  readelf -S "$1" | grep -qF '.comment' && nw_fail "$1 has a .comment section"
  return 0
}
# A first start of an installed program in a directory without a record:
# the game's own report, then one line naming the template installed beside
# it, by a command that copies it.
check_first_start() {
  local program=$1 template=$2 place=$3 status=0 hint
  rm -rf "$work/first" && mkdir "$work/first"
  (cd "$work/first" && exec "$program" </dev/null >"$work/first.out" 2>"$work/first.err") ||
    status=$?
  [ "$status" -eq 0 ] || nw_fail "first start $place: status $status"
  grep -qa '^File not found in module NIVO' "$work/first.out" ||
    nw_fail "first start $place: no report: $(cat -v "$work/first.out")"
  hint=$(cat "$work/first.err")
  local words=()
  [[ $hint == "ninthwise: no record file data.nxr here; to play here: cp "* ]] &&
    eval "words=(${hint#*; to play here: })"
  [ "${words[*]:-}" = "cp $template ." ] || nw_fail "first start $place: '$hint', expected $template"
}
DESTDIR=$work/stage-default quietly cmake --install "$build"
check_installed_tree "$work/stage-default" /usr/local
check_no_comment "$work/stage-default/usr/local/games/ninthwise"
check_first_start "$work/stage-default/usr/local/games/ninthwise" \
  "$work/stage-default/usr/local/share/ninthwise/data.nxr" "under /usr/local"
DESTDIR=$work/stage-usr quietly cmake --install "$build" --prefix /usr
check_installed_tree "$work/stage-usr" /usr
check_no_comment "$work/stage-usr/usr/games/ninthwise"
check_first_start "$work/stage-usr/usr/games/ninthwise" "$work/stage-usr/usr/share/ninthwise/data.nxr" \
  "under /usr"
# A prefix chosen only at the installation.
quietly cmake --install "$build" --prefix "$work/opt/nw"
check_first_start "$work/opt/nw/games/ninthwise" "$work/opt/nw/share/ninthwise/data.nxr" \
  "under a prefix of the installation's"

# The uninstall target removes what the last installation put in place, and
# the game's own folders, and nothing of an installation before it; with
# DESTDIR given again, under DESTDIR.
files_under() { (cd "$1" && find . -type f -o -type l -o -type d -name ninthwise); }
before_usr=$(files_under "$work/stage-usr")
quietly cmake --build "$build" --target uninstall
[ -z "$(files_under "$work/opt/nw")" ] ||
  nw_fail "left after uninstall: $(files_under "$work/opt/nw" | tr '\n' ' ')"
[ "$(files_under "$work/stage-usr")" = "$before_usr" ] ||
  nw_fail "uninstall touched an earlier installation"
DESTDIR=$work/stage-default quietly cmake --install "$build"
DESTDIR=$work/stage-default quietly cmake --build "$build" --target uninstall
[ -z "$(files_under "$work/stage-default")" ] ||
  nw_fail "left under DESTDIR after uninstall: $(files_under "$work/stage-default" | tr '\n' ' ')"

# The manual page as man renders it, and by the stricter linter: not one
# warning from either.
page=$work/ninthwise.6
gzip -dc "$work/stage-usr/usr/share/man/man6/ninthwise.6.gz" >"$page"
groff -ww -man -Tutf8 "$page" >"$work/page.txt" 2>"$work/groff.log" || nw_fail "groff failed"
[ -s "$work/groff.log" ] && nw_fail "groff warns: $(cat "$work/groff.log")"
[ -s "$work/page.txt" ] || nw_fail "groff rendered nothing"
mandoc -T lint "$page" >"$work/mandoc.log" 2>&1 || nw_fail "mandoc -T lint: $(cat "$work/mandoc.log")"
[ -s "$work/mandoc.log" ] && nw_fail "mandoc -T lint warns: $(cat "$work/mandoc.log")"

# The package.
(cd "$build" && quietly cpack -G DEB -B "$work/package")
debs=("$work"/package/*.deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || die "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || nw_fail "package name $(field Package)"
[ "$(field Section)" = games ] || nw_fail "section $(field Section)"
[[ $(field Version) =~ ^[0-9] ]] || nw_fail "version '$(field Version)'"
maintainer_form='^.+ <[^@]+@[^>]+>$'
[[ $(field Maintainer) =~ $maintainer_form ]] || nw_fail "maintainer '$(field Maintainer)'"
[[ $(field Maintainer) != *example.org* ]] || nw_fail "a placeholder maintainer: $(field Maintainer)"
grep -qF "$(field Maintainer)" "$source_dir/README.md" ||
  nw_fail "the README does not give the maintainer's contact $(field Maintainer)"
[ -n "$(field Description)" ] || nw_fail "no description"
for library in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $library "* ]] || nw_fail "Depends lacks $library: $(field Depends)"
done

# Debian's own checks of the package: not one error or warning. The note
# that lintian would rather not run as root goes to standard error. Its
# temporary files, some of which it leaves, go in the scratch folder.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --pedantic --fail-on error,warning,pedantic "$deb" \
  >"$work/lintian.log" 2>/dev/null || nw_fail "lintian: $(cat "$work/lintian.log")"
grep -E '^[EWP]: ' "$work/lintian.log" && nw_fail "lintian reports errors, warnings or notes"
expected=$(printf '%s\n' /usr/games/ninthwise /usr/share/doc/ninthwise/changelog.Debian.gz \
  /usr/share/doc/ninthwise/copyright /usr/share/lintian/overrides/ninthwise \
  /usr/share/man/man6/ninthwise.6.gz /usr/share/ninthwise/data.nxr | sort)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 !~ /^d/ { print $6 }' |
  sed 's|^\./|/|' | sort)
[ "$actual" = "$expected" ] || nw_fail "package files: ${actual//$'\n'/ }, expected: ${expected//$'\n'/ }"

# The private root: an empty tree whose package database knows only the
# packages this one depends on, as this machine has them, so that dpkg checks
# the dependencies as it would here. Their files are not there, and are not
# needed: the installed program runs on this machine's libraries.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
mapfile -t depends < <(field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep .)
for name in "${depends[@]}"; do
  dpkg-query -s "$name" >>"$admin/status" 2>/dev/null || die "this machine lacks $name"
  echo >>"$admin/status"
  : >"$admin/info/$(dpkg-query -W -f='${binary:Package}' "$name").list"
done
# The machine's own note of this package, whatever it is, stays as it is.
machine_note() { dpkg-query -W -f='${Status} ${Version}' "$package" 2>&1 || true; }
machine_before=$(machine_note)
in_root() { dpkg --root="$root" --log="$work/dpkg.log" "$@"; }
package_status() { dpkg-query --root="$root" -W -f='${Status}' "$package" 2>/dev/null || true; }

quietly in_root -i "$deb"
[ "$(package_status)" = "install ok installed" ] || die "after dpkg -i the status is '$(package_status)'"
# dpkg lists the root as "/.", which is no path of the package's own.
mapfile -t listed < <(dpkg-query --root="$root" -L "$package" | grep -vxF '/.')
declare -A is_listed
for path in "${listed[@]}"; do is_listed[$path]=1; done
for path in /usr/games/ninthwise /usr/share/man/man6/ninthwise.6.gz /usr/share/ninthwise/data.nxr \
  /usr/share/doc/ninthwise/copyright /usr/share/doc/ninthwise/changelog.Debian.gz; do
  [ -n "${is_listed[$path]:-}" ] || nw_fail "dpkg -L does not list $path"
  [ -f "$root$path" ] || nw_fail "$path is not installed"
done
[ "$(stat -c %a "$root/usr/games/ninthwise")" = 755 ] || nw_fail "the program is not executable by all"
check_first_start "$root/usr/games/ninthwise" "$root/usr/share/ninthwise/data.nxr" "of the package"
check_no_comment "$root/usr/games/ninthwise"
version=$("$root/usr/games/ninthwise" --version </dev/null) || nw_fail "--version failed"
[ "$(head -n 1 <<<"$version")" = "ninthwise 1.2" ] || nw_fail "--version says '$version'"
"$root/usr/games/ninthwise" --help </dev/null >"$work/usage" || nw_fail "--help failed"
[ "$(tail -n 2 "$work/usage")" = "Report faults to:
  $(field Maintainer)" ] || nw_fail "--help ends with $(tail -n 2 "$work/usage")"
grep -qxF "    cp $root/usr/share/ninthwise/data.nxr ." "$work/usage" ||
  nw_fail "--help does not name the package's template: $(cat "$work/usage")"
if command -v man >/dev/null; then
  page_path=$(man -M "$root/usr/share/man" -w 6 ninthwise 2>&1 || true)
  [ "$page_path" = "$root/usr/share/man/man6/ninthwise.6.gz" ] || nw_fail "man does not find the page: '$page_path'"
fi

# One game of the installed program, its standard streams on pipes, in a
# directory where the player has copied the template: the first problem is
# answered by the rule and the second against it, so the record of 0 is
# beaten by 1. The clock is frozen, so the problems are known ones: none of
# them has both answers the true sum, which no pick loses.
play=$work/play
mkdir "$play"
cp "$root/usr/share/ninthwise/data.nxr" "$play/"
mkfifo "$play/keys" "$play/screen"
(cd "$play" && exec env "${NW_FROZEN_ENV[@]}" "$root/usr/games/ninthwise" <keys >screen) &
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
[ "$status" -eq 0 ] || nw_fail "the installed program ended with status $status"
grep -qxF '               Highscore: 0  by Noname' "$play/transcript" ||
  nw_fail "the title does not show the template's record"
[ "$turn" -eq 2 ] || nw_fail "$turn problems answered, expected 2"
[ "$(tail -n 2 "$play/transcript")" = $'Retry?(Y to retry, other keys to exit.)\n? n' ] ||
  nw_fail "the game did not end at the retry question"
[ "$(od -An -c "$play/data.nxr")" = "$(printf 'Bob\r\n 1 \r\n' | od -An -c)" ] ||
  nw_fail "record after the game: $(od -An -c "$play/data.nxr")"
if [ "$NW_FAILURES" -ne 0 ]; then
  echo "transcript:"
  cat "$play/transcript"
fi

# Removal: every path the package brought is gone again, not only its files;
# the private root holds nothing but its package database then.
left_behind() {
  for path in "${listed[@]}"; do
    [ ! -e "$root$path" ] || nw_fail "left behind after dpkg $1: $path"
  done
}
quietly in_root -r "$package"
left_behind -r
quietly in_root -P "$package"
left_behind -P
[ -z "$(package_status)" ] || [[ $(package_status) == *not-installed ]] ||
  nw_fail "after dpkg -P the status is '$(package_status)'"
others=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$others" ] || nw_fail "left in the private root: ${others//$'\n'/ }"
[ "$(machine_note)" = "$machine_before" ] ||
  nw_fail "the machine's package database changed: $machine_before -> $(machine_note)"

nw_finish
