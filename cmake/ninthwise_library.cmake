# One static library per source folder, linked only to the libraries below it
# and to the project's flags (ninthwise_options), which pass on to whatever
# links it: the tests, the fuzz targets, the benchmarks.
#
#   ninthwise_library(NAME name FOLDER path/under/src SOURCES a.cpp b.hpp ... USES lib ...)
#
# With PROGRAM, the sources make an executable instead (main.cpp). With PURE,
# the library does no I/O: besides the project's headers it may include only
# the C++ standard library's, so no system or C header reaches it.
#
# The folders a library's files may include from are its own and those of the
# libraries it uses, directly or through them. A build step checks every
# `#include "folder/file"` of the library's listed files against that set, so
# an include that reaches up or sideways fails the build at once.
function(ninthwise_library)
  cmake_parse_arguments(LIB "PROGRAM;PURE" "NAME;FOLDER" "SOURCES;USES" ${ARGN})
  set(folders ${LIB_FOLDER})
  foreach(used ${LIB_USES})
    get_property(used_folders GLOBAL PROPERTY NINTHWISE_FOLDERS_${used})
    if(NOT used_folders)
      message(FATAL_ERROR "${LIB_NAME} uses ${used}, which is not defined above it")
    endif()
    list(APPEND folders ${used_folders})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY NINTHWISE_FOLDERS_${LIB_NAME} ${folders})

  set(files "")
  set(compiled "")
  foreach(source ${LIB_SOURCES})
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${LIB_FOLDER}/${source})
    if(source MATCHES "\\.cpp$")
      list(APPEND compiled ${CMAKE_CURRENT_SOURCE_DIR}/${LIB_FOLDER}/${source})
    endif()
  endforeach()

  if(LIB_PROGRAM)
    add_executable(${LIB_NAME} ${compiled})
    target_link_libraries(${LIB_NAME} PRIVATE ${LIB_USES} ninthwise_options)
  elseif(compiled)
    add_library(${LIB_NAME} STATIC ${compiled})
    target_include_directories(${LIB_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${LIB_NAME} PUBLIC ${LIB_USES} ninthwise_options)
  else()
    add_library(${LIB_NAME} INTERFACE)
    target_include_directories(${LIB_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${LIB_NAME} INTERFACE ${LIB_USES} ninthwise_options)
  endif()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${LIB_NAME}.includes-checked)
  string(REPLACE ";" "," allowed "${folders}")
  string(REPLACE ";" "," checked "${files}")
  if(LIB_PURE)
    set(pure 1)
  else()
    set(pure 0)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${LIB_NAME} -DALLOWED=${allowed} -DFILES=${checked}
            -DPURE=${pure} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${LIB_NAME}"
    VERBATIM)
  add_custom_target(${LIB_NAME}_includes DEPENDS ${stamp})
  add_dependencies(${LIB_NAME} ${LIB_NAME}_includes)
endfunction()
