# Compresses INPUT into OUTPUT with GZIP at the highest level, without the
# file's name and time stamp (-n), so that the result depends on the text alone.
execute_process(COMMAND ${GZIP} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip could not compress ${INPUT}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
