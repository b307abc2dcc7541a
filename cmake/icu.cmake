# ICU for the project: kylog_icu_shared (the system's shared libraries, through pkg-config),
# which the shared library links, and kylog_icu for the tool and the tests. By default
# kylog_icu is the same shared ICU, so that the system's ICU updates reach the tool. With
# KYLOG_STATIC=ON it is ICU's static libraries and the tool is linked fully static (see
# source/kylogcfg/CMakeLists.txt): a program that runs on hosts without the packages.
# SPDX-License-Identifier: MIT
option(KYLOG_STATIC "Link the tool fully static: glibc, libstdc++, ICU and libbrellog inside it" OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-io)
add_library(kylog_icu_shared INTERFACE)
target_link_libraries(kylog_icu_shared INTERFACE PkgConfig::ICU)

add_library(kylog_icu INTERFACE)
if(KYLOG_STATIC)
  if(KYLOG_SANITIZE)
    message(FATAL_ERROR "KYLOG_STATIC and KYLOG_SANITIZE exclude each other: a static program cannot link the sanitizers")
  endif()
  if(KYLOG_TSAN)
    message(FATAL_ERROR "KYLOG_STATIC and KYLOG_TSAN exclude each other: a static program cannot link ThreadSanitizer")
  endif()
  foreach(name icuio icui18n icuuc icudata)
    find_library(KYLOG_${name}_STATIC NAMES lib${name}.a REQUIRED)
    target_link_libraries(kylog_icu INTERFACE ${KYLOG_${name}_STATIC})
  endforeach()
  target_include_directories(kylog_icu INTERFACE ${ICU_INCLUDE_DIRS})
  target_link_libraries(kylog_icu INTERFACE ${CMAKE_DL_LIBS} pthread m)
  message(STATUS "kylogcfg: linked fully static, with ICU's static libraries")
else()
  target_link_libraries(kylog_icu INTERFACE PkgConfig::ICU)
  message(STATUS "kylogcfg: linked with the shared libbrellog and the system's ICU")
endif()
