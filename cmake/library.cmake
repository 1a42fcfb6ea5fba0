# One library target per folder, its sources listed and its dependencies named.
#
# Every dependency must already be a target when it is named: a misspelt name, or one
# of a layer above (defined later), stops the configuration instead of linking nothing.

# varkstone_require_targets(USER NAMES...): fails the configuration on a name that is no target.
function(varkstone_require_targets user)
  foreach(dependency ${ARGN})
    if(NOT TARGET ${dependency})
      message(FATAL_ERROR "${user} depends on '${dependency}', which is no target (misspelt, or of a layer above)")
    endif()
  endforeach()
endfunction()

# varkstone_link(TARGET [PUBLIC names...] [PRIVATE names...]): links named, checked targets.
function(varkstone_link target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  varkstone_require_targets(${target} ${arg_PUBLIC} ${arg_PRIVATE})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

# varkstone_library(NAME SOURCES files... [DEPENDS targets...] [PRIVATE_DEPENDS targets...]):
# a static library of the folder's sources. DEPENDS are the targets whose headers its own
# headers include; PRIVATE_DEPENDS those only its sources use.
function(varkstone_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS")
  add_library(${name} STATIC ${arg_SOURCES})
  varkstone_link(${name} PUBLIC varkstone_common ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_DEPENDS})
endfunction()
