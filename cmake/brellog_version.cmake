# The library's version, read from the one place that states it: the BRELLOG_VERSION_*
# macros of include/brellog.h, which products test at build time. The SONAME, the
# library's file name, brellog.pc, the CMake package, brellog(3) and the library's
# packages all take it from here; the tool keeps its own (the project's version).
# Sets BRELLOG_VERSION ("3.5.0") and BRELLOG_VERSION_MAJOR, _MINOR and _PATCH.
# SPDX-License-Identifier: MIT
set(brellog_header "${PROJECT_SOURCE_DIR}/include/brellog.h")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${brellog_header}")
file(STRINGS "${brellog_header}" brellog_version_lines REGEX "^#define BRELLOG_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part MAJOR MINOR PATCH)
  set(BRELLOG_VERSION_${part})
  foreach(line IN LISTS brellog_version_lines)
    if(line MATCHES "^#define BRELLOG_VERSION_${part} +([0-9]+)$")
      set(BRELLOG_VERSION_${part} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(BRELLOG_VERSION_${part} STREQUAL "")
    message(FATAL_ERROR "${brellog_header} has no plain #define BRELLOG_VERSION_${part} <number>")
  endif()
endforeach()
set(BRELLOG_VERSION "${BRELLOG_VERSION_MAJOR}.${BRELLOG_VERSION_MINOR}.${BRELLOG_VERSION_PATCH}")
