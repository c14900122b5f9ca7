# The Debian package (`cpack` in a build folder): what `cmake --install` lays out, under /usr.
# Its dependencies come from the libraries the program and the bridge use (dpkg-shlibdeps),
# plus Qt's platform plugins, which Qt loads at run time and so no library names. Its scripts
# only reload the udev rules (they also keep CPack from adding ldconfig calls, which the
# program's private library folder does not need).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PC program of the Korvix USB oscilloscopes and the Vynard analysers")
set(CPACK_PACKAGE_DESCRIPTION
    "A two-channel oscilloscope with four logic inputs, a signal generator, an FFT view, an \
RS232 decoder, a network analyser, an antenna analyser and an LC meter, for the Korvix \
oscilloscopes and the Vynard analysers (the program starts as the analyser under the name \
vynard). It includes the driver bridge for the instruments' USB chip over libftdi1, a udev \
rule that gives the user at the seat the instrument, and a simulated instrument to try the \
program without one.")
set(KORVIX_PACKAGE_MAINTAINER "Korvix developers <korvix@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KORVIX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/postinst
    ${CMAKE_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
