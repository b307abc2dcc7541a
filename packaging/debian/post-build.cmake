# Run by CPack after it has built the packages (CPACK_POST_BUILD_SCRIPTS): finish.sh beside
# this file gives them what CPack cannot (see there).
# SPDX-License-Identifier: MIT
execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/finish.sh" "${CPACK_KYLOG_MULTIARCH}" ${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)
