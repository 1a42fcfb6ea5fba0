# Renders the dialog font's glyph tables from FONT into OUTPUT, and fails unless the result equals CHECKED_IN.
execute_process(COMMAND ${GENERATOR} ${FONT} ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the dialog font generator failed (${failed}); scripts/setup.sh installs the font")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${CHECKED_IN} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${CHECKED_IN} is not what the generator renders from ${FONT}; "
                      "regenerate it with: cmake --build build --target regenerate-dialog-font")
endif()
