# Writes one manual page from korvix.1.in:
#   cmake -DNAME=korvix|vynard -DPREFIX=<install prefix> -DLIBDIR=<lib> -DDATADIR=<share>
#         -DUDEVDIR=<lib/udev/rules.d> -DVERSION=<program version> -DSOURCE=<source tree>
#         -DOUT=<folder> [-DGZIP=ON] -P make_page.cmake
# The folders are relative to the prefix, which is the one of the install (so the package's
# pages name /usr). GZIP: compressed as Debian wants it (gzip -9n), as <OUT>/<NAME>.1.gz.
# The page's date is the sources' (SOURCE_DATE_EPOCH, else the commit's: see
# cmake/package_version.cmake), else today's.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/package_version.cmake)
if(NAME STREQUAL "vynard")
  set(SUMMARY "PC program of the Vynard network and antenna analysers")
  set(INTERFACE ".B vynard
is the PC program of the Vynard and Vynard Mini analysers of the Korvix family: a network
analyser with its amplitude and phase graphs, an antenna analyser with SWR, return loss, Q,
impedance and a Smith chart, an LC meter, a signal generator and the analysers' two-channel
oscilloscope with four logic inputs, in English and Russian.
It is the program
.BR korvix (1)
started under a name that begins with \\(lqvyn\\(rq, which starts the analysers' interface.")
  set(OTHER korvix)
else()
  set(SUMMARY "PC program of the Korvix USB oscilloscopes")
  set(INTERFACE ".B korvix
is the PC program of the Korvix USB oscilloscopes (KorvMk1 to KorvMk4): a two-channel
oscilloscope with four logic inputs, a signal generator with user-written waveform programs,
an FFT view, an RS232 decoder, a network analyser, an antenna analyser with a Smith chart, an
LC meter, a long-time recorder and the instrument's calibration tools, in English and Russian.
Started as
.BR vynard (1)
it is the program of the Vynard analysers.")
  set(OTHER vynard)
endif()
string(TOUPPER ${NAME} NAME_UPPER)
set(PROGRAM_VERSION ${VERSION})
korvix_source_date_epoch(${SOURCE} epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
string(TIMESTAMP DATE "%Y-%m-%d" UTC)
foreach(dir LIBDIR DATADIR UDEVDIR)
  # Absolute as the install lays them out; a minus in a path is the ASCII one.
  string(REPLACE "-" "\\-" ${dir} "${PREFIX}/${${dir}}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvix.1.in ${OUT}/${NAME}.1 @ONLY)
if(GZIP)
  file(REMOVE ${OUT}/${NAME}.1.gz)
  execute_process(COMMAND gzip -9n ${OUT}/${NAME}.1 COMMAND_ERROR_IS_FATAL ANY)
endif()
