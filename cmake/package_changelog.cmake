# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS): the Debian
# changelog, compressed as Debian wants it, and every staged file's time set to the sources'
# (SOURCE_DATE_EPOCH, set by package_config.cmake), so that the package of one commit is the
# same file wherever it is built.
#
# A package whose version comes from a git checkout's commit has an entry for each of the newest
# versions (commits), each saying what changed (cmake/package_changelog.sh); any other (no git
# history, a version named with KORVIX_PACKAGE_VERSION), one entry.
include(${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)
set(korvix_changelog_versions 30)  # the entries a changelog keeps at most
set(version ${CPACK_DEBIAN_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(folder ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KORVIX_DOCDIR})
file(MAKE_DIRECTORY ${folder})
if(NOT CPACK_KORVIX_PACKAGE_VERSION AND version MATCHES "\\+git[0-9]+\\.[0-9a-f]+-")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_changelog.sh ${CPACK_KORVIX_SOURCE_DIR}
                          ${CPACK_PACKAGE_CONTACT} ${korvix_changelog_versions}
                  OUTPUT_FILE ${folder}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
else()
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH's, when set
  file(WRITE ${folder}/changelog.Debian
    "korvix (${version}) unstable; urgency=medium\n\n"
    "  * Built from the korvix sources ${CPACK_KORVIX_PROGRAM_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
endif()
execute_process(COMMAND gzip -9nf ${folder}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find . -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
endif()
