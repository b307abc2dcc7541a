# The Debian packages, built by CPack (cpack -G DEB) from a RelWithDebInfo build for /usr:
# kylogcfg (the tool, its catalogue, man pages and completion), libbrellog3 (the shared
# library), brellog-common (the library's catalogue, the same on every architecture) and
# libbrellog-dev (headers, brellog.pc, the CMake package, brellog(3)), each with its
# copyright and changelog, and -dbgsym packages of the stripped binaries.
# SPDX-License-Identifier: MIT

# Who the packages name as maintainer; a packager sets it (-DKYLOG_PACKAGE_MAINTAINER=...).
set(KYLOG_PACKAGE_MAINTAINER "kylogcfg developers <kylogcfg-devel@lists.kylogcfg.org>"
  CACHE STRING "The Maintainer of the Debian packages: a name and a mail address")

set(kylog_packages tool kylogcfg lib "libbrellog${BRELLOG_VERSION_MAJOR}" common brellog-common dev libbrellog-dev)
# The packages' version is the library's: the versions that its shlibs and symbols files
# give products to depend on are versions of the libbrellog package, and CPack gives every
# package of one build the same version. The tool's own version text stays the project's.
set(KYLOG_PACKAGE_VERSION "${BRELLOG_VERSION}")

# The copyright and changelog that Debian asks of every package, in /usr/share/doc/<package>.
set(kylog_package_doc "${CMAKE_BINARY_DIR}/packaging")
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in" "${kylog_package_doc}/copyright" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" "${kylog_package_doc}/changelog" @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${kylog_package_doc}/changelog.gz"
  COMMAND "${GZIP}" -9nkf "${kylog_package_doc}/changelog"
  DEPENDS "${kylog_package_doc}/changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${kylog_package_doc}/changelog.gz")
set(kylog_remaining ${kylog_packages})
while(kylog_remaining)
  list(POP_FRONT kylog_remaining component package)
  install(FILES "${kylog_package_doc}/copyright" "${kylog_package_doc}/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

set(CPACK_PACKAGE_NAME kylogcfg)
set(CPACK_PACKAGE_VENDOR "the kylogcfg developers")
set(CPACK_PACKAGE_CONTACT "${KYLOG_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${KYLOG_PACKAGE_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool lib common dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's libbrellog.so.3 is the one just built; its dependency is the component's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/source/brellog")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The binaries are stripped into -dbgsym packages, as debhelper does.
set(CPACK_DEBIAN_TOOL_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_LIB_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/debian/post-build.cmake")
# Multi-Arch, which post-build.cmake writes: the library and its development files install
# beside those of other architectures; the tool and the catalogue serve any of them.
set(CPACK_KYLOG_MULTIARCH "kylogcfg=foreign;libbrellog${BRELLOG_VERSION_MAJOR}=same;brellog-common=foreign;libbrellog-dev=same")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "administration tool of the brellog logging framework
kylogcfg registers the products that log through the brellog framework and
manages the settings of their originators and log sets, and the host-wide
settings, in the framework's configuration store.")
set(CPACK_COMPONENT_TOOL_DEPENDS lib)

set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_DESCRIPTION "configuration library of the brellog logging framework
libbrellog reads and writes the brellog logging framework's configuration
store (the product registry, each product's configuration file and the
host-wide settings) and formats the framework's catalogued messages.
.
This package holds the shared library.")
set(CPACK_COMPONENT_LIB_DEPENDS common)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/lib/lintian-overrides" RENAME "${CPACK_DEBIAN_LIB_PACKAGE_NAME}"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" COMPONENT lib)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/debian/lib/triggers"
  "${PROJECT_SOURCE_DIR}/packaging/debian/lib/postinst" "${PROJECT_SOURCE_DIR}/packaging/debian/lib/postrm"
  "${PROJECT_SOURCE_DIR}/packaging/debian/lib/shlibs" "${PROJECT_SOURCE_DIR}/packaging/debian/lib/symbols")

set(CPACK_DEBIAN_COMMON_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_COMMON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_COMMON_DESCRIPTION "message catalogue of the brellog configuration library
The texts of libbrellog's statuses, in English, German and Chinese, as
compiled ICU resource bundles. They are the same on every architecture.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the brellog configuration library
The headers, the pkg-config file (brellog), the CMake package
(find_package(brellog), target brellog::brellog) and the brellog(3) manual
page, for building products against libbrellog.")
set(CPACK_COMPONENT_DEV_DEPENDS lib)

include(CPack)
