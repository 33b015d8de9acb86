# Shared by the record file's whole-program tests, on the shell support that
# every shell test shares (common.bash): the program run with a frozen clock
# so that its problems are known, other players, and checks of the record
# file's bytes. Sourcing this defines functions and changes nothing else.
#
#   record_setup             Freeze the clock, make the scratch folder with
#                            $work, where the game plays, and $io, which
#                            holds its keys, output and trace (so that the
#                            game's folder may be made read-only or full),
#                            and go into $work. Call once, first.
#   play KEYS [COMMAND...]   Run the program in the current folder.
#   play_as USER GROUPS KEYS [COMMAND...]
#                            The same as another player (needs_other_players
#                            first).
#   keys_scoring NAME SCORE  The keys of a game by NAME that scores SCORE.
#   start_game_as USER GROUPS NAME SCORE [COMMAND...], send_last_pick NAME,
#   wait_for_game NAME, finish_game_of NAME
#                            A game as another player that waits before its
#                            last pick while the test acts.
#   expect_record, expect_output, expect_no_leftovers, expect_clean_end,
#   expect_owners            Checks of the record and of the last run.
#
# At the frozen clock the first problems are 99 + 63 (2 wins, 1 loses),
# 90 + 44 (2 wins, 1 loses) and 85 + 95 (2 wins, 1 loses).

source "$NINTHWISE_SOURCE/tests/support/common.bash"

record_setup() {
  nw_frozen_clock
  # The command prefix that runs the program on the frozen clock. Only the
  # time of day is frozen: the program's pauses (a save waiting for another
  # player's save) run on the monotonic clock, which goes on.
  frozen_clock=(env "${NW_FROZEN_ENV[@]}")
  nw_scratch
  work=$NW_DIR/work
  io=$NW_DIR/io
  mkdir "$work" "$io"
  cd "$work"
  # The clock's library keeps a semaphore per process id in /dev/shm, and a
  # run killed by a test leaves its own behind. A private, empty /dev/shm
  # for every run keeps the machine's clean and makes the program's system
  # calls the same in every run, so a fault injected at the n-th call always
  # meets the same call.
  private_shm=()
  if nw_private_mounts_work; then
    private_shm=(unshare -m -- sh -c 'mount -t tmpfs -o size=1m tmpfs /dev/shm && exec "$@"' run)
  else
    # In the machine's /dev/shm, where a run killed by a test would leave
    # its own: the folder's state, which goes with the folder.
    frozen_clock=(env "${NW_FROZEN_ENV[@]}")
  fi
}

# A game by Ann that scores 1, then no retry.
ann_scores_1=$'kAnn\rk2\r1\rn\r'

# Runs the program in the current directory with the keys given; any
# further arguments are a command the program runs under (strace ...).
# Leaves the output in $io/out and the exit status in status.
play() {
  local keys=$1
  shift
  printf '%s' "$keys" >"$io/keys"
  status=0
  # In a private /dev/shm (record_setup). The subshell keeps the shell's own
  # note of a killed run off the log.
  ("${private_shm[@]}" "${frozen_clock[@]}" "$@" "$NINTHWISE" <"$io/keys" >"$io/out" 2>"$io/err"
    exit $?) 2>/dev/null || status=$?
}

# The record file's bytes, escaped for comparing and showing.
record_bytes() { od -An -c "${1:-data.nxr}" | tr -s ' \n' ' '; }
bytes_of() { printf '%s' "$1" | od -An -c | tr -s ' \n' ' '; }

# The record file's bytes (or those of the file named third).
expect_record() {
  local what=$1 expected=$2 file=${3:-data.nxr}
  if [ "$(record_bytes "$file")" != "$(bytes_of "$expected")" ]; then
    nw_fail "$what: $file is$(record_bytes "$file"), expected$(bytes_of "$expected")"
  fi
}

expect_output() {
  local what=$1 text=$2
  if ! grep -qF -- "$text" "$io/out"; then
    nw_fail "$what: output lacks '$text'"
    od -c "$io/out" | tail -n 12
  fi
}

# Nothing but the record in the game's directory (and what the test put
# there, named in the arguments after the first).
expect_no_leftovers() {
  local what=$1
  shift
  local left
  left=$(ls -A | grep -v -x -e data.nxr "${@/#/-e}" || true)
  [ -z "$left" ] || nw_fail "$what: left behind: $left"
}

# Other players are bare numeric ids, made only for the runs of the program;
# no user or group is added to the system. They need root and setpriv, and a
# copy of the program that they may run: the build tree may lie in a home
# folder of mode 700 (root's, on Debian), which they cannot pass.
needs_other_players() {
  command -v setpriv >/dev/null || nw_skip "setpriv is not installed"
  [ "$(id -u)" -eq 0 ] || nw_skip "playing as other users needs root"
  # They may pass the scratch folder, not list it.
  chmod 711 "$NW_DIR"
  others_bin=$NW_DIR/bin
  mkdir -m 755 "$others_bin"
  install -m 755 "$NINTHWISE" "$others_bin/ninthwise"
}

# Plays as that user, a member of the groups given (a comma-separated list;
# the user's own id when none) and of nothing else, as play does. The clock's
# library is loaded into the game only: loaded into setpriv as well, it would
# make its files as root and then fail to open them as the player. Any
# further arguments are a command that setpriv runs under (strace ...).
play_as() {
  local user=$1 groups=$2 keys=$3
  shift 3
  printf '%s' "$keys" >"$io/keys"
  status=0
  ("${private_shm[@]}" "$@" setpriv --reuid="$user" --regid="$user" --groups="${groups:-$user}" \
    "${frozen_clock[@]}" "$others_bin/ninthwise" <"$io/keys" >"$io/out" 2>"$io/err"
    exit $?) 2>/dev/null || status=$?
}

# The game ended by itself, with no report.
expect_clean_end() {
  local what=$1
  [ "$status" -eq 0 ] || nw_fail "$what: exit status $status"
  if grep -qF "in module" "$io/out"; then nw_fail "$what: $(grep -F 'in module' "$io/out")"; fi
}

# Owner, group and permission bits of the record.
expect_owners() {
  local what=$1 expected=$2 actual
  actual=$(stat -c '%u:%g %a' data.nxr)
  [ "$actual" = "$expected" ] || nw_fail "$what: record is $actual, expected $expected"
}

# The winning pick of each of the first turns at the frozen clock.
winning_picks=(2 2 2 1 1 2 2 2 1 1 1 2 2 1 1 1 2 1 1 1 1)

# The keys of a game by NAME that scores SCORE (at most 20), then no retry.
keys_scoring() {
  local name=$1 score=$2 keys i
  keys="k$name"$'\r'k
  for ((i = 0; i < score; i++)); do keys+="${winning_picks[i]}"$'\r'; done
  printf '%s' "$keys$((3 - winning_picks[score]))"$'\r'n$'\r'
}

# Starts a game as that user (as play_as, any further arguments a command
# that setpriv runs under) by NAME that wins SCORE turns and then waits for
# its losing pick on a pipe of its own, so that the test may
# act while the game runs; its output goes to $io/out.NAME. finish_game_of
# NAME sends the pick (send_last_pick) and waits for the game (wait_for_game).
start_game_as() {
  local user=$1 groups=$2 name=$3 score=$4 keys i fd
  shift 4
  keys="k$name"$'\r'k
  for ((i = 0; i < score; i++)); do keys+="${winning_picks[i]}"$'\r'; done
  mkfifo "$io/keys.$name"
  ("${private_shm[@]}" "$@" setpriv --reuid="$user" --regid="$user" \
    --groups="${groups:-$user}" "${frozen_clock[@]}" "$others_bin/ninthwise" \
    <"$io/keys.$name" >"$io/out.$name" 2>"$io/err.$name"
    exit $?) 2>/dev/null &
  game_pids[$name]=$!
  exec {fd}>"$io/keys.$name"
  game_keys[$name]=$fd
  game_scores[$name]=$score
  printf '%s' "$keys" >&"$fd"
  nw_poll 30 game_waits_for_its_pick "$name" || nw_fail "$name's game did not start"
}
declare -A game_pids game_keys game_scores

# The losing pick of a game that start_game_as started, and no retry.
send_last_pick() {
  local score=${game_scores[$1]}
  printf '%s\r' "$((3 - winning_picks[score]))" n >&"${game_keys[$1]}"
}

# Waits for the game, whose last pick was sent, and leaves its exit status in
# status and its output in $io/out, as play_as does.
wait_for_game() {
  local name=$1 fd=${game_keys[$1]}
  exec {fd}>&-
  status=0
  wait "${game_pids[$name]}" || status=$?
  rm -f "$io/keys.$name"
  cp "$io/out.$name" "$io/out"
}

finish_game_of() {
  send_last_pick "$1"
  wait_for_game "$1"
}

# The game has read the record and waits for its losing pick.
game_waits_for_its_pick() {
  local out=$io/out.$1
  grep -q "GO!" "$out" 2>/dev/null && [ "$(grep -c 'Yeah!' "$out")" -ge "${game_scores[$1]}" ]
}
