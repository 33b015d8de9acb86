# GoogleTest for the tests: the installed one (Debian's libgtest-dev), or,
# with NINTHWISE_GOOGLETEST_SOURCE, one built in this tree from those sources
# (Debian's /usr/src/googletest) by this tree's compiler and standard library:
# for a cross compiler or libc++, neither of which the installed one was built
# for. Either way the tests link GTest::gtest and GTest::gtest_main.
set(NINTHWISE_GOOGLETEST_SOURCE "" CACHE PATH "GoogleTest sources to build here instead of the installed GoogleTest")
if(NINTHWISE_GOOGLETEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${NINTHWISE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The same time and file offset types as the code it tests; its own
  # warnings are not this project's to mend.
  foreach(target gtest gtest_main gmock gmock_main)
    target_link_libraries(${target} PRIVATE ninthwise_abi)
    target_compile_options(${target} PRIVATE -w)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
