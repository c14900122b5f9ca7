# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS): the Debian
# changelog, one entry for the version being built, compressed as Debian wants it.
include(${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)
set(version ${CPACK_DEBIAN_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
korvix_package_date(${CPACK_KORVIX_SOURCE_DIR} date)
if(version MATCHES "\\+git[0-9]+\\.([0-9a-f]+)-")
  set(what "Built from commit ${CMAKE_MATCH_1} of the korvix sources.")
else()
  set(what "Built from the korvix sources ${CPACK_KORVIX_PROGRAM_VERSION}.")
endif()
set(folder ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KORVIX_DOCDIR})
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/changelog.Debian
  "korvix (${version}) unstable; urgency=medium\n\n"
  "  * ${what}\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
execute_process(COMMAND gzip -9nf ${folder}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
