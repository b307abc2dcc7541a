# The hardening that Debian asks of every binary, on by default: stack protector, fortified
# libc calls (level 3 where the compiler can size objects at run time), stack clash and
# control-flow protection, a read-only GOT bound at start-up, and position-independent
# programs. The flags go before those of the environment (CFLAGS, CXXFLAGS, CPPFLAGS,
# LDFLAGS), so that what dpkg-buildflags hands a package build has the last word.
# SPDX-License-Identifier: MIT
include(CheckCCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES C CXX)

set(kylog_hardening -fstack-protector-strong -fstack-clash-protection)
set(kylog_hardening_link -Wl,-z,relro,-z,now)
check_c_compiler_flag(-fcf-protection KYLOG_HAVE_CF_PROTECTION)  # x86 only
if(KYLOG_HAVE_CF_PROTECTION)
  list(APPEND kylog_hardening -fcf-protection)
  # The linker marks a binary as protected only when every object in it is; glibc's start
  # files (crt1.o, crti.o, crtn.o) on Debian 12 carry no such mark, so every program would
  # lose it. Our own objects are all built with -fcf-protection: the marks are stated.
  check_linker_flag(C "LINKER:-z,ibt,-z,shstk" KYLOG_HAVE_CET_MARKS)
  if(KYLOG_HAVE_CET_MARKS)
    list(APPEND kylog_hardening_link -Wl,-z,ibt,-z,shstk)
  endif()
endif()

# Fortification needs the optimiser, so a Debug build goes without; a level chosen in the
# environment is left alone rather than redefined.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT "$ENV{CPPFLAGS} $ENV{CFLAGS} $ENV{CXXFLAGS}" MATCHES "_FORTIFY_SOURCE")
  if((CMAKE_C_COMPILER_ID STREQUAL "GNU" AND CMAKE_C_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
     OR (CMAKE_C_COMPILER_ID MATCHES "Clang" AND CMAKE_C_COMPILER_VERSION VERSION_GREATER_EQUAL 10))
    list(APPEND kylog_hardening -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
  else()
    list(APPEND kylog_hardening -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
endif()

list(JOIN kylog_hardening " " kylog_hardening)
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS into these variables itself, but not CPPFLAGS.
foreach(language C CXX)
  set(CMAKE_${language}_FLAGS "${kylog_hardening} ${CMAKE_${language}_FLAGS} $ENV{CPPFLAGS}")
endforeach()
list(JOIN kylog_hardening_link " " kylog_hardening_link)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS "${kylog_hardening_link} ${CMAKE_${kind}_LINKER_FLAGS}")
endforeach()
