# The Debian packages, built by CPack (cpack -G DEB): kylogcfg (the tool with its man
# pages and completion), libbrellog3 (the shared library and the message catalogues)
# and libbrellog-dev (headers, brellog.pc, the CMake package, brellog(3)).
# SPDX-License-Identifier: MIT
set(CPACK_PACKAGE_NAME kylogcfg)
set(CPACK_PACKAGE_VENDOR "the kylogcfg developers")
set(CPACK_PACKAGE_CONTACT "kylogcfg developers <kylogcfg@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "administration tool of the brellog logging framework")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool lib dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME kylogcfg)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "Registers products and manages the settings of their originators and log sets")
set(CPACK_COMPONENT_TOOL_DEPENDS lib)
set(CPACK_DEBIAN_LIB_PACKAGE_NAME "libbrellog${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/debian/lib/triggers"
  "${PROJECT_SOURCE_DIR}/packaging/debian/lib/postinst" "${PROJECT_SOURCE_DIR}/packaging/debian/lib/postrm")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LIB_DESCRIPTION "The brellog logging framework's configuration library")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libbrellog-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "Headers, pkg-config file and CMake package of libbrellog")
set(CPACK_COMPONENT_DEV_DEPENDS lib)

include(CPack)
