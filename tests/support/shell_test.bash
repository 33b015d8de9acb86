# How CTest runs a shell test (tests/CMakeLists.txt):
#   bash shell_test.bash SCRIPT
#
# Everything the test starts carries NW_TEST, the identity of the test's
# shell, from its first line on: the environment a process began with is
# what its scratch folder's end looks for, and a subshell that the test
# forks keeps the test's, never a variable exported later.
#
# The test's shell is ended by the kernel once CTest itself is gone, killed
# or interrupted; the folder's guard then ends whatever the test started.
# Without setpriv a test outlives a CTest that was killed.
#
# Where it may mount one (root), the test has a /dev/shm of its own, which
# goes when its last process ends. The frozen clock's library names its
# files there by process numbers, which come round again, faster the busier
# the machine: in the machine's /dev/shm a name that a killed program of any
# earlier run left under a number that the test's first frozen program now
# has leaves that program without the state the test's programs share.
source "$(dirname "${BASH_SOURCE[0]}")/scratch.bash"
nw_identity $$
export NW_TEST=$NW_IDENTITY
own_shm=()
if ((EUID == 0)) && unshare -m -- mount -t tmpfs tmpfs /dev/shm 2> /dev/null; then
  own_shm=(unshare -m -- bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' shell_test)
fi
ended_with_ctest=()
if command -v setpriv > /dev/null; then ended_with_ctest=(setpriv --pdeathsig KILL --); fi
exec "${own_shm[@]}" "${ended_with_ctest[@]}" bash "$@"
