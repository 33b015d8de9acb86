# i386 as Debian builds it: i686 with the x87 unit's arithmetic. An amd64
# kernel runs these programs directly.
set(NINTHWISE_TARGET i686-linux-gnu)
set(NINTHWISE_LOADER ld-linux.so.2)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
