# varkstone_regenerable_test(NAME GENERATOR_TARGET CHECKED_IN REGENERATE_TARGET [ARGUMENTS...]):
# a test that the checked-in file is exactly what the generator makes from ARGUMENTS.
function(varkstone_regenerable_test name generator checked_in regenerate)
  get_filename_component(file ${checked_in} NAME)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DGENERATOR=$<TARGET_FILE:${generator}>
      "-DARGUMENTS=${ARGN}"
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${file}
      -DCHECKED_IN=${checked_in}
      -DREGENERATE=${regenerate}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_regenerable.cmake)
endfunction()
