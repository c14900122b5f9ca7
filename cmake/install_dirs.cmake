# Where `cmake --install` puts things, relative to the prefix (GNUInstallDirs).
#
# The driver libraries are private to the program: the bridge in KORVIX_INSTALL_LIBDIR, which
# the program's RUNPATH names, so that it is found with no environment variable; the simulated
# instrument (named like the vendor's driver) in a folder below it that no loader search
# reaches: it is loaded only by path, through KORVIX_D2XX.
include(GNUInstallDirs)
set(KORVIX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvix)
set(KORVIX_INSTALL_SIMDIR ${KORVIX_INSTALL_LIBDIR}/simulator)
# udev reads <prefix>/lib/udev/rules.d for the prefixes /usr and /usr/local (never a
# multiarch folder).
set(KORVIX_INSTALL_UDEVDIR lib/udev/rules.d)
file(RELATIVE_PATH KORVIX_BIN_TO_LIBDIR /${CMAKE_INSTALL_BINDIR} /${KORVIX_INSTALL_LIBDIR})
