# The Debian package (`cpack` or the target `package` in a build folder): what `cmake --install`
# lays out, under /usr.
# - Its version grows with every commit (cmake/package_version.cmake), worked out again each
#   time the package is built, so that a build folder configured at an older commit still
#   gives the package of the current one; the changelog carries the same version.
# - Its dependencies come from the libraries the program and the bridge use (dpkg-shlibdeps),
#   plus Qt's platform plugins, which Qt loads at run time and so no library names.
# - Its ELF files are stripped (and their .comment notes removed); their debug information goes
#   into korvix-dbgsym (a .ddeb).
# - Its scripts only reload the udev rules (they also keep CPack from adding ldconfig calls,
#   which the program's private library folder does not need).
include(${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)

set(KORVIX_PACKAGE_VERSION "" CACHE STRING
    "The Debian package's upstream version; empty: worked out from git when the package is built")
set(KORVIX_PACKAGE_MAINTAINER "Korvix developers <korvix@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")

if(KORVIX_PACKAGE_VERSION)
  message(STATUS "Package version: ${KORVIX_PACKAGE_VERSION}-1 (KORVIX_PACKAGE_VERSION)")
else()
  korvix_package_version(${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} version note)
  if(note)
    message(STATUS "Package version: ${version}-1, the program's own: ${note}. "
                   "-DKORVIX_PACKAGE_VERSION=... names another.")
  else()
    message(STATUS "Package version: ${version}-1 (from git, worked out again at each package build)")
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PC program of the Korvix USB oscilloscopes and the Vynard analysers")
# One paragraph, in lines Debian's tools show unwrapped.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A two-channel oscilloscope with four logic inputs, a signal generator, an FFT"
  "view, an RS232 decoder, a network analyser, an antenna analyser and an LC"
  "meter, for the Korvix oscilloscopes and the Vynard analysers (the program"
  "starts as the analyser under the name vynard). It includes the driver bridge"
  "for the instruments' USB chip over libftdi1, a udev rule that gives the user"
  "at the seat the instrument, and a simulated instrument to try the program"
  "without one.")
set(CPACK_PACKAGE_CONTACT ${KORVIX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# xdg-utils opens the manual (Help > Contents).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-wine")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Its strip also removes the compilers' version notes (.comment).
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/package_objcopy.sh)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/postinst
    ${CMAKE_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What cpack needs when it builds the package (it reads no cache): the version's inputs, the
# changelog's maker.
set(CPACK_KORVIX_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_KORVIX_PROGRAM_VERSION ${PROJECT_VERSION})
set(CPACK_KORVIX_PACKAGE_VERSION ${KORVIX_PACKAGE_VERSION})
set(CPACK_KORVIX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_changelog.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_dbgsym.cmake)
include(CPack)
