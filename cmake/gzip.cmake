# Compresses INPUT into OUTPUT with GZIP at the best level, leaving the name
# and the time out of the header (gzip -9n), so the bytes depend on INPUT only.
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "${GZIP} -9n ${INPUT} failed: ${result}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
