# i386 as Debian builds it: i686 with the x87 unit's arithmetic. An amd64
# kernel runs these programs directly, with the cross libraries' own loader.
set(NINTHWISE_TARGET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=/usr/${NINTHWISE_TARGET}/lib/ld-linux.so.2 -Wl,-rpath,/usr/${NINTHWISE_TARGET}/lib")
