# What the three cross toolchains share: Debian's cross compiler for the
# target named by NINTHWISE_TARGET (set by the file that includes this one)
# and its libraries under /usr/<target>, where CMake looks for libraries and
# packages and nowhere on the build machine itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${NINTHWISE_TARGET}-g++)
# GoogleTest's build enables C as well.
set(CMAKE_C_COMPILER ${NINTHWISE_TARGET}-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/${NINTHWISE_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
