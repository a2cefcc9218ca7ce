# Finds Gecode, which Debian ships without a CMake config or pkg-config file.
#
# Defines Gecode_FOUND, Gecode_VERSION and one imported target per library
# asked for in COMPONENTS (kernel, support, int, search, minimodel, ...), as
# Gecode::<component>, with the include directory attached.

find_path(Gecode_INCLUDE_DIR gecode/kernel.hh)

if(Gecode_INCLUDE_DIR AND EXISTS "${Gecode_INCLUDE_DIR}/gecode/support/config.hpp")
  file(STRINGS "${Gecode_INCLUDE_DIR}/gecode/support/config.hpp" _gecode_version_line
       REGEX "^#define GECODE_VERSION \"[0-9.]+\"")
  string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" Gecode_VERSION "${_gecode_version_line}")
endif()

set(_gecode_required_vars Gecode_INCLUDE_DIR)
foreach(_component IN LISTS Gecode_FIND_COMPONENTS)
  find_library(Gecode_${_component}_LIBRARY NAMES gecode${_component})
  list(APPEND _gecode_required_vars Gecode_${_component}_LIBRARY)
  if(Gecode_${_component}_LIBRARY)
    set(Gecode_${_component}_FOUND TRUE)
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Gecode
  REQUIRED_VARS ${_gecode_required_vars}
  VERSION_VAR Gecode_VERSION
  HANDLE_COMPONENTS)

if(Gecode_FOUND)
  foreach(_component IN LISTS Gecode_FIND_COMPONENTS)
    if(NOT TARGET Gecode::${_component})
      add_library(Gecode::${_component} UNKNOWN IMPORTED)
      set_target_properties(Gecode::${_component} PROPERTIES
        IMPORTED_LOCATION "${Gecode_${_component}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Gecode_INCLUDE_DIR}")
    endif()
  endforeach()
endif()

mark_as_advanced(Gecode_INCLUDE_DIR)
