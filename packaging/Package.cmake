# The Debian package: "cpack -G DEB" in the build folder writes
# tarvel_<version>_<architecture>.deb with what "cmake --install" installs, below
# /usr. Its dependencies on shared libraries (Qt, ICU, the C++ runtime) are the
# ones dpkg-shlibdeps finds in the programs; the rest is named here.

# What Debian wants beside the programs: the copyright file and the changelog,
# in share/doc/<package>.
set(TARVEL_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvel)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TARVEL_PACKAGE_DOC_DIR})

set(TARVEL_MAINTAINER "The Tarvel developers <tarvel@quennet.example>" CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VENDOR "The Tarvel developers")
set(CPACK_PACKAGE_CONTACT "${TARVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVEL_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qhelpgenerator builds every collection (and Qt help files with the generator
# option), and writes them with Qt's SQLite driver. Assistant shows the manual
# and the collections a run opens; the platform plugins carry the window. Both
# are recommended: batch conversions need neither.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-documentation-tools, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "assistant-qt6, qt6-qpa-plugins")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert compiled HTML Help files into Qt help files")
# CPack puts the summary above the description as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvel converts a compiled HTML Help file (.chm) into a Qt help file (.qch)
for Qt Assistant, with its pages, its table of contents and its keyword
index, and bundles Qt help files into help collections (.qhc). It has a
window for people and a command line for build scripts.
.
The package also holds chminfo, which shows what a help file holds, and
Tarvel's manual for Qt Assistant.")

include(CPack)
