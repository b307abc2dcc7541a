# Renders one scdoc page at build time: drops the comment lines that open the source
# (scdoc wants its preamble first), puts in what this build knows (version, folders) and
# runs scdoc. Called by doc/CMakeLists.txt as cmake -D... -P render.cmake.
# SPDX-License-Identifier: MIT
#
# Variables: SCDOC (the program), INPUT (the .scd source), OUTPUT (the page), and the
# values put in for @KYLOG_VERSION@ (the tool's), @KYLOG_LIBRARY_VERSION@, @KYLOG_CONFIG_DIR@,
# @KYLOG_RESOURCE_DIR@, @KYLOG_RESOURCE_SUBDIR@, @KYLOG_INCLUDE_DIR@, @KYLOG_SOVERSION@,
# @KYLOG_DATA_DIR@ and @KYLOG_DOC_DIR@. Nothing that differs between architectures is put
# in: the pages are the same for all of them (Multi-Arch).
foreach(required SCDOC INPUT OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "render.cmake: ${required} is not set")
  endif()
endforeach()

file(READ "${INPUT}" text)
# The opening comment: every line before the preamble that starts with ";".
string(REGEX MATCH "^(;[^\n]*\n)+" comment "${text}")
string(LENGTH "${comment}" comment_length)
string(SUBSTRING "${text}" ${comment_length} -1 text)
string(REGEX MATCHALL "\n" comment_lines "${comment}")
list(LENGTH comment_lines comment_lines)
foreach(name KYLOG_VERSION KYLOG_LIBRARY_VERSION KYLOG_CONFIG_DIR KYLOG_RESOURCE_DIR KYLOG_RESOURCE_SUBDIR KYLOG_INCLUDE_DIR
    KYLOG_SOVERSION KYLOG_DATA_DIR KYLOG_DOC_DIR)
  string(REPLACE "@${name}@" "${${name}}" text "${text}")
endforeach()
if(text MATCHES "@KYLOG_[A-Z_]+@")
  message(FATAL_ERROR "render.cmake: ${INPUT} names ${CMAKE_MATCH_0}, which this script does not put in")
endif()

set(source "${OUTPUT}.scd")
file(WRITE "${source}" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${source}" OUTPUT_FILE "${OUTPUT}.new"
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  # scdoc counts lines from the preamble; the source has the comment before it.
  if(errors MATCHES "Error at ([0-9]+):([0-9]+)")
    math(EXPR line "${CMAKE_MATCH_1} + ${comment_lines}")
    string(REPLACE "Error at ${CMAKE_MATCH_1}:" "line ${line}, column " errors "${errors}")
  endif()
  message(FATAL_ERROR "scdoc failed on ${INPUT}, ${errors}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
