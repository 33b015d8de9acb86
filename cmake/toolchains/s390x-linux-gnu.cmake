# s390x: big-endian, with an unsigned plain char; run under qemu-user.
set(NINTHWISE_TARGET s390x-linux-gnu)
set(NINTHWISE_LOADER ld64.so.1)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
