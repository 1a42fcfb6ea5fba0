# varkstone_cross_stub(SYSTEM COMPILER TOOLCHAIN OUTPUT ARCHIVE_DIRECTORY ARCHIVES...
# [PROGRAMS names...]): the stub for another system, built from the same sources by a
# second configure of only the stub with TOOLCHAIN, and copied beside the builder as
# OUTPUT (whose extension, .exe for Windows, the stub's own build gives it too). PROGRAMS
# are test programs of that build, copied beside it as NAME-SYSTEM with the same extension. Built only when VARKSTONE_CROSS_STUBS is on,
# this build's stub is static, and COMPILER and the target's static ARCHIVES are present;
# otherwise one line says why it is not.
include(ExternalProject)

function(varkstone_cross_stub system compiler toolchain output archive_directory)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "" "PROGRAMS")
  set(missing "")
  if(NOT VARKSTONE_CROSS_STUBS)
    set(missing "VARKSTONE_CROSS_STUBS is OFF")
  elseif(NOT VARKSTONE_STATIC_STUB)
    set(missing "this build's stub is not static")
  else()
    find_program(VARKSTONE_CROSS_COMPILER_${system} ${compiler})
    if(NOT VARKSTONE_CROSS_COMPILER_${system})
      list(APPEND missing ${compiler})
    endif()
    foreach(archive ${arg_UNPARSED_ARGUMENTS})
      if(NOT EXISTS ${archive_directory}/${archive})
        list(APPEND missing ${archive_directory}/${archive})
      endif()
    endforeach()
    if(missing)
      list(JOIN missing ", " missing)
      set(missing "missing ${missing} (scripts/setup.sh installs them)")
    endif()
  endif()
  if(missing)
    message(NOTICE "-- The ${system} stub is not built: ${missing}")
    return()
  endif()

  set(stub ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${output})
  get_filename_component(extension ${output} LAST_EXT)
  set(build_targets --target varkstone-stub)
  set(copies ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/bin/varkstone-stub${extension} ${stub})
  set(byproducts ${stub})
  foreach(program ${arg_PROGRAMS})
    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program}-${system}${extension})
    list(APPEND build_targets ${program})
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/bin/${program}${extension} ${copy})
    list(APPEND byproducts ${copy})
  endforeach()
  ExternalProject_Add(varkstone-stub-${system}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/stub-${system}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=Release
      -DVARKSTONE_STUB_ONLY=ON
      -DVARKSTONE_BUILD_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> ${build_targets}
    # The stub's own build decides what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${copies}
    BUILD_BYPRODUCTS ${byproducts})
  # The stub's tests run it under an emulator.
  foreach(tests stub_tests windows_stub_tests platform_win32_tests cipher_tests)
    if(TARGET ${tests})
      add_dependencies(${tests} varkstone-stub-${system})
    endif()
  endforeach()
  message(STATUS "The ${system} stub: ${stub}")
endfunction()
