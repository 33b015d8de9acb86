# The guard of a scratch folder, started by nw_open_scratch (scratch.bash) as
#   setsid -f bash guard.bash DIR
# Once the folder's owner is gone, however it ended, this ends what the test
# left running and removes the folder; it ends at once when the folder goes
# first, as on the test's own exit.
source "$(dirname "${BASH_SOURCE[0]}")/scratch.bash"
dir=$1
cd / || exit
# A pipe that nobody writes: reading it with a time limit is a wait of one
# second without starting a process.
mkfifo "$dir/.guard" && exec 3<> "$dir/.guard" || exit 0
while [[ -d "$dir" ]] && nw_owner_alive "$dir"; do
  read -r -t 1 -u 3
done
[[ -d "$dir" ]] || exit 0
nw_remove_scratch "$dir"
