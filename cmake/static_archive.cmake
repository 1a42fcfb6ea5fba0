# varkstone_static_archive(TARGET FILE): an imported library TARGET for the static
# archive FILE (libz.a, say) found on the system's library path. The stub carries
# every library it needs, so its libraries are linked from their archives in every
# program of the build alike: the stub links with -static, and the tests exercise the
# same code the stub carries.
function(varkstone_static_archive target file)
  string(MAKE_C_IDENTIFIER "VARKSTONE_ARCHIVE_${file}" variable)
  find_library(${variable} NAMES ${file})
  if(NOT ${variable})
    message(FATAL_ERROR "${file} is missing: the stub links it statically (scripts/setup.sh installs its package)")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${variable}})
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()

# varkstone_optional_static_archive(TARGET FILE): as above when FILE is on the library path;
# otherwise TARGET is not defined and one line says what the build goes without. The
# stubs for other systems use it for what their system's packages may not offer.
function(varkstone_optional_static_archive target file what)
  string(MAKE_C_IDENTIFIER "VARKSTONE_ARCHIVE_${file}" variable)
  find_library(${variable} NAMES ${file})
  if(NOT ${variable})
    message(NOTICE "-- ${file} is missing for this system: the stub is built without ${what}")
    return()
  endif()
  varkstone_static_archive(${target} ${file})
endfunction()
