# Run by CPack after the packages are built (CPACK_POST_BUILD_SCRIPTS): the -dbgsym
# packages get their finishing by dbgsym.sh beside this file.
# SPDX-License-Identifier: MIT
set(ddebs ${CPACK_PACKAGE_FILES})
list(FILTER ddebs INCLUDE REGEX "\\.ddeb$")
if(ddebs)
  execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/dbgsym.sh" ${ddebs} COMMAND_ERROR_IS_FATAL ANY)
endif()
