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
  set_property(GLOBAL APPEND PROPERTY VARKSTONE_LINKED_TARGETS ${target})
endfunction()

# varkstone_library(NAME SOURCES files... [DEPENDS targets...] [PRIVATE_DEPENDS targets...]):
# a static library of the folder's sources. DEPENDS are the targets whose headers its own
# headers include; PRIVATE_DEPENDS those only its sources use.
function(varkstone_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS")
  add_library(${name} STATIC ${arg_SOURCES})
  varkstone_link(${name} PUBLIC varkstone_common ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_DEPENDS})
endfunction()

# varkstone_write_layer_manifest(FILE): every program and library of the tree (not the
# tests', benchmarks' or fuzz targets) with its sources, the targets it names (NAMES) and
# those of them it passes on to its users (PASSES: its PUBLIC ones),
# as a script that cmake/check_layers.cmake reads: the test that every #include follows a
# named edge and every named edge is used.
function(varkstone_write_layer_manifest file)
  get_property(linked GLOBAL PROPERTY VARKSTONE_LINKED_TARGETS)
  list(REMOVE_DUPLICATES linked)
  set(products "")
  foreach(target ${linked})
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
    if(NOT folder MATCHES "^(tests|bench|fuzz)(/|$)")
      list(APPEND products ${target})
    endif()
  endforeach()
  set(text "set(LAYER_ROOT \"${PROJECT_SOURCE_DIR}\")\nset(LAYER_TARGETS ${products})\n")
  foreach(target ${products})
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(absolute "")
    foreach(source ${sources})
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
      list(APPEND absolute "${source}")
    endforeach()
    string(APPEND text "set(LAYER_${target}_SOURCES \"${absolute}\")\n")
    foreach(kind NAMES PASSES)
      if(kind STREQUAL "NAMES")
        get_target_property(named ${target} LINK_LIBRARIES)
      else()
        get_target_property(named ${target} INTERFACE_LINK_LIBRARIES)
      endif()
      set(layers "")
      foreach(dependency ${named})
        if(dependency IN_LIST products)
          list(APPEND layers ${dependency})
        endif()
      endforeach()
      string(APPEND text "set(LAYER_${target}_${kind} \"${layers}\")\n")
    endforeach()
  endforeach()
  file(WRITE "${file}" "${text}")
endfunction()
