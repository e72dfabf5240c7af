# One-way layering of the areas under Classes/.
#
# TREVALO_LAYERS lists the layers from the bottom up, each a space-separated
# group of areas of the same height. An area may use, that is link and
# include, the areas of the layers below its own and a peer of its own layer
# that does not use it back; never an area above it. No area links a
# library that exists for the tests, benchmarks or tools
# (TREVALO_TOOL_LIBRARIES, and every *_test_support or trevalo_test* target).
#
# trevalo_check_layering() fails the configuration on any other link, and on
# a source of an area that includes a higher area's header, by its name or
# as "area/Header.h". It reads the areas' sources under
# TREVALO_LAYERING_ROOT (default: the project's Classes folder).

function(trevalo_check_layering)
  if(NOT TREVALO_LAYERING_ROOT)
    set(TREVALO_LAYERING_ROOT ${PROJECT_SOURCE_DIR}/Classes)
  endif()
  set(_errors)

  set(_height 0)
  set(_known)
  foreach(_layer IN LISTS TREVALO_LAYERS)
    math(EXPR _height "${_height} + 1")
    string(REPLACE " " ";" _members "${_layer}")
    foreach(_area IN LISTS _members)
      set(_height_${_area} ${_height})
      list(APPEND _known ${_area})
    endforeach()
  endforeach()
  foreach(_area IN LISTS TREVALO_AREAS)
    if(NOT _area IN_LIST _known)
      list(APPEND _errors "area ${_area} stands in no layer of TREVALO_LAYERS")
    endif()
  endforeach()

  # The area of every header, by its file name.
  foreach(_area IN LISTS _known)
    file(GLOB_RECURSE _headers RELATIVE ${TREVALO_LAYERING_ROOT}/${_area} ${TREVALO_LAYERING_ROOT}/${_area}/*.h)
    foreach(_header IN LISTS _headers)
      get_filename_component(_name ${_header} NAME)
      set(_owner_${_name} ${_area})
    endforeach()
  endforeach()

  foreach(_area IN LISTS _known)
    if(NOT TARGET ${_area})
      continue()
    endif()
    # Links: what the area's library names directly.
    set(_deps)
    foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_listed ${_area} ${_property})
      if(_listed)
        list(APPEND _deps ${_listed})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _deps)
    foreach(_dep IN LISTS _deps)
      if(_dep IN_LIST TREVALO_TOOL_LIBRARIES OR _dep MATCHES "_test_support$|^trevalo_test")
        list(APPEND _errors "area ${_area} links ${_dep}, which exists for the tests and tools only")
      elseif(_dep IN_LIST _known AND NOT _dep STREQUAL _area)
        if(_height_${_dep} GREATER _height_${_area})
          list(APPEND _errors "area ${_area} links ${_dep}, which stands above it")
        elseif(_height_${_dep} EQUAL _height_${_area} AND TARGET ${_dep})
          get_target_property(_back ${_dep} LINK_LIBRARIES)
          get_target_property(_back_interface ${_dep} INTERFACE_LINK_LIBRARIES)
          if((_area IN_LIST _back OR _area IN_LIST _back_interface) AND _area STRLESS _dep)
            list(APPEND _errors "areas ${_area} and ${_dep} link each other")
          endif()
        endif()
      endif()
    endforeach()

    # Includes: a header of an area above, by name or by area folder.
    file(GLOB_RECURSE _sources ${TREVALO_LAYERING_ROOT}/${_area}/*.h ${TREVALO_LAYERING_ROOT}/${_area}/*.cpp)
    foreach(_source IN LISTS _sources)
      file(STRINGS ${_source} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _included "${_line}")
        set(_owner)
        if(_included MATCHES "^([A-Za-z0-9_]+)/(.+)$" AND EXISTS ${TREVALO_LAYERING_ROOT}/${_included})
          set(_owner ${CMAKE_MATCH_1})
        elseif(NOT _included MATCHES "/" AND DEFINED _owner_${_included})
          set(_owner ${_owner_${_included}})
        endif()
        if(_owner AND _owner IN_LIST _known AND _height_${_owner} GREATER _height_${_area})
          file(RELATIVE_PATH _shown ${TREVALO_LAYERING_ROOT} ${_source})
          list(APPEND _errors "${_shown} includes ${_included} of area ${_owner}, which stands above ${_area}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(_errors)
    list(JOIN _errors "\n  " _text)
    message(FATAL_ERROR "Layering: an area reaches what it may not use (pass a callback down):\n  ${_text}")
  endif()
endfunction()
