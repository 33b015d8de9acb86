# What the three cross toolchains share: Debian's cross compiler for the
# target named by NINTHWISE_TARGET, whose dynamic loader is NINTHWISE_LOADER
# (both set by the file that includes this one), and its libraries under
# /usr/<target>, where CMake looks for libraries and packages and nowhere on
# the build machine itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${NINTHWISE_TARGET}-g++)
# GoogleTest's build enables C as well.
set(CMAKE_C_COMPILER ${NINTHWISE_TARGET}-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/${NINTHWISE_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs name the cross libraries' own loader and folder, so that they
# run on the build machine (directly, or under qemu-user) with the build
# machine's file system as it is: qemu-user's -L would show the cross folder
# in place of /, and a path walked from / would not find the tests' folders.
# The folder goes in as an RPATH, which holds for the libraries' own needs
# too (libstdc++'s libm), where a RUNPATH would not.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=/usr/${NINTHWISE_TARGET}/lib/${NINTHWISE_LOADER} -Wl,--disable-new-dtags,-rpath,/usr/${NINTHWISE_TARGET}/lib")
