# ninthwise_options: the compiler and linker flags of the project's own code,
# on one INTERFACE target that every library, the program, the tests, the
# fuzz targets and the benchmarks link. Nothing here is set directory-wide,
# so a library brought in from elsewhere (GoogleTest built from source, say)
# keeps its own flags.
add_library(ninthwise_options INTERFACE)

target_compile_options(ninthwise_options INTERFACE -Wall -Wextra -Wpedantic)
if(NINTHWISE_WERROR)
  target_compile_options(ninthwise_options INTERFACE -Werror)
endif()

# 64-bit time and file offsets where the C library's default is 32 bits (the
# 32-bit targets of glibc): the clock goes on past 2038, and a record file or
# a folder entry beyond 2 GiB is read, not refused. Elsewhere they change
# nothing. A library built from source with the tests links this alone, so
# that both sides of its interface agree on those types.
add_library(ninthwise_abi INTERFACE)
target_compile_definitions(ninthwise_abi INTERFACE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
target_link_libraries(ninthwise_options INTERFACE ninthwise_abi)

# The program names its own source files (the call a run-time error is
# reported at) and its debug information names the folders it was compiled in.
# Both folders are mapped to ".", so two builds of one commit in two places
# give the same program, and no build machine's paths ship to players. The
# build folder comes last: it may lie inside the source folder, and the
# compilers take the last (GCC) or the longest (clang) prefix that matches.
target_compile_options(ninthwise_options INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# The hardening Debian builds its own packages with, unless the packager's
# flags already choose: checked buffer functions where the optimiser runs
# (glibc warns about them without it), and relocations read-only at start.
if(NOT NINTHWISE_SANITIZE AND NOT NINTHWISE_FUZZ AND NOT EMSCRIPTEN)
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    target_compile_definitions(ninthwise_options INTERFACE
      $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(ninthwise_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
# The program's errors and ends unwind to main as exceptions, which a build
# for WebAssembly leaves out unless asked.
if(EMSCRIPTEN)
  target_compile_options(ninthwise_options INTERFACE -fexceptions)
  target_link_options(ninthwise_options INTERFACE -fexceptions)
endif()

if(NINTHWISE_SANITIZE)
  target_compile_options(ninthwise_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(ninthwise_options INTERFACE -fsanitize=address,undefined)
endif()
if(NINTHWISE_FUZZ)
  # Coverage for the fuzzers inside the program's own code, not just their drivers.
  target_compile_options(ninthwise_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
