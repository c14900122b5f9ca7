# Read by cpack when it builds the package (CPACK_PROJECT_CONFIG_FILE): the package's version,
# from the sources as they are now (cmake/package_version.cmake).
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
