# Runs the S-box circuit generator on the ways of searching that CHECKED_IN records, into OUTPUT,
# and fails unless the result equals CHECKED_IN.
execute_process(COMMAND ${GENERATOR} --replay ${CHECKED_IN} ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the S-box circuit generator failed (${failed})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${CHECKED_IN} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${CHECKED_IN} is not what the generator makes; "
                      "regenerate it with: cmake --build build --target regenerate-sbox-circuits")
endif()
