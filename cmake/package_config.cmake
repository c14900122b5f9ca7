# Read by cpack when it builds the package (CPACK_PROJECT_CONFIG_FILE): the package's version,
# from the sources as they are now (cmake/package_version.cmake), and the time every date in the
# package is taken from: SOURCE_DATE_EPOCH, from the environment or else the commit built, set
# for cpack and what it runs (the man pages' install, the changelog, the archives' times).
include(${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)
if(CPACK_KORVIX_PACKAGE_VERSION)
  set(CPACK_PACKAGE_VERSION ${CPACK_KORVIX_PACKAGE_VERSION})
else()
  korvix_package_version(${CPACK_KORVIX_SOURCE_DIR} ${CPACK_KORVIX_PROGRAM_VERSION} CPACK_PACKAGE_VERSION note)
  if(note)
    message(STATUS "korvix: package version ${CPACK_PACKAGE_VERSION}: ${note}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
korvix_source_date_epoch(${CPACK_KORVIX_SOURCE_DIR} epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
