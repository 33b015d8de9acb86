# armhf: 32-bit ARM, where a plain char is unsigned; run under qemu-user.
set(NINTHWISE_TARGET arm-linux-gnueabihf)
set(NINTHWISE_LOADER ld-linux-armhf.so.3)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
