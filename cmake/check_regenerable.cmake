# Runs a generator of checked-in source and fails unless what it makes equals the copy
# that is checked in. Called as a test:
#   cmake -DGENERATOR=program -DARGUMENTS="a;b" -DOUTPUT=file -DCHECKED_IN=file
#         -DREGENERATE=target-name -P check_regenerable.cmake
# ARGUMENTS come before OUTPUT on the generator's command line.
execute_process(COMMAND ${GENERATOR} ${ARGUMENTS} ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${GENERATOR} failed (${failed})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${CHECKED_IN} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${CHECKED_IN} is not what ${GENERATOR} makes; "
                      "regenerate it with: cmake --build build --target ${REGENERATE}")
endif()
