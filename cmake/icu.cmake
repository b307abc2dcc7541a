# ICU for the project: kylog_icu_shared (the shared libraries, through pkg-config) for the
# library products link, and kylog_icu for the tool and its tests. By default kylog_icu is
# ICU's static libraries, and the tool itself is linked fully static: its start-up then
# relocates no ICU or C++ symbols, which is most of what a short run costs. The shared
# libraries are used with KYLOG_SHARED_ICU=ON (for distributions that require it), where
# the static ones are missing, and for the sanitizer build.
# SPDX-License-Identifier: MIT
option(KYLOG_SHARED_ICU "Link the tool with ICU's shared libraries instead of its static ones" OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-io)
add_library(kylog_icu_shared INTERFACE)
target_link_libraries(kylog_icu_shared INTERFACE PkgConfig::ICU)

set(kylog_icu_static_names icuio icui18n icuuc icudata)
set(kylog_icu_static_libraries)
foreach(name IN LISTS kylog_icu_static_names)
  find_library(KYLOG_${name}_STATIC NAMES lib${name}.a)
  list(APPEND kylog_icu_static_libraries ${KYLOG_${name}_STATIC})
endforeach()

set(KYLOG_STATIC_TOOL OFF)
add_library(kylog_icu INTERFACE)
if(NOT KYLOG_SHARED_ICU AND NOT KYLOG_SANITIZE AND NOT kylog_icu_static_libraries MATCHES "NOTFOUND")
  set(KYLOG_STATIC_TOOL ON)
  target_include_directories(kylog_icu INTERFACE ${ICU_INCLUDE_DIRS})
  target_link_libraries(kylog_icu INTERFACE ${kylog_icu_static_libraries} ${CMAKE_DL_LIBS} pthread m)
else()
  target_link_libraries(kylog_icu INTERFACE PkgConfig::ICU)
endif()
if(KYLOG_STATIC_TOOL)
  message(STATUS "kylogcfg: linked statically, with ICU's static libraries")
else()
  message(STATUS "kylogcfg: linked with ICU's shared libraries")
endif()
