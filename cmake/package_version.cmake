# The Debian package's version, worked out when the package is built (and shown at configure
# time): <program version>+git<commit count>.<short hash>. The count of commits grows with every
# commit, and Debian compares it as a number, so the package of a later commit upgrades the one
# before; the hash says which commit it is. The program itself (its title, the About box) keeps
# the plain program version.
#
# Without the whole git history of the source tree itself (a tarball, no git, a shallow clone,
# sources inside someone else's checkout) the version is the plain program version, and the
# note says why; KORVIX_PACKAGE_VERSION at configure time names a version instead.
#
# Also runs as a script, printing the version, or with -DWHAT=epoch the sources' time:
#   cmake -DSOURCE=<source tree> -DBASE=<program version> -P package_version.cmake
#   cmake -DSOURCE=<source tree> -DWHAT=epoch -P package_version.cmake

# korvix_package_version(<source dir> <program version> <version var> <note var>)
function(korvix_package_version source base out_version out_note)
  set(${out_version} ${base} PARENT_SCOPE)
  find_program(KORVIX_GIT_PROGRAM git)
  if(NOT KORVIX_GIT_PROGRAM)
    set(${out_note} "git is not installed" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${KORVIX_GIT_PROGRAM} rev-parse --show-toplevel --is-shallow-repository
                  WORKING_DIRECTORY ${source}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE answer ERROR_VARIABLE error
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(failed)
    string(REGEX REPLACE "\n.*" "" error "${error}")
    string(REGEX REPLACE "^fatal: " "" error "${error}")
    set(${out_note} "git cannot read the sources' history: ${error}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\n" ";" answer "${answer}")
  list(GET answer 0 top)
  list(GET answer 1 shallow)
  file(REAL_PATH ${top} top)
  file(REAL_PATH ${source} source_real)
  if(NOT top STREQUAL source_real)
    set(${out_note} "the sources are not a git checkout of their own (git's is ${top})" PARENT_SCOPE)
    return()
  endif()
  if(shallow STREQUAL "true")
    set(${out_note} "a shallow clone does not know how many commits came before (git fetch --unshallow)"
        PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${KORVIX_GIT_PROGRAM} rev-list --count HEAD
                  WORKING_DIRECTORY ${source} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${KORVIX_GIT_PROGRAM} rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${source} RESULT_VARIABLE failed_hash
                  OUTPUT_VARIABLE hash ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR failed_hash)
    set(${out_note} "the git checkout has no commit yet" PARENT_SCOPE)
    return()
  endif()
  set(${out_version} "${base}+git${count}.${hash}" PARENT_SCOPE)
  set(${out_note} "" PARENT_SCOPE)
endfunction()

# korvix_source_date_epoch(<source dir> <var>): the time the sources were made, in seconds since
# 1970 (SOURCE_DATE_EPOCH, as reproducible builds use it for every date they write): the
# variable from the environment when it is set, else the time of the commit built when the
# sources are a git checkout of their own, else "" (now, for the tools that read it).
function(korvix_source_date_epoch source out_epoch)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out_epoch} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  set(${out_epoch} "" PARENT_SCOPE)
  find_program(KORVIX_GIT_PROGRAM git)
  if(NOT KORVIX_GIT_PROGRAM)
    return()
  endif()
  execute_process(COMMAND ${KORVIX_GIT_PROGRAM} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${source} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    return()
  endif()
  file(REAL_PATH ${top} top)
  file(REAL_PATH ${source} source_real)
  if(top STREQUAL source_real)
    execute_process(COMMAND ${KORVIX_GIT_PROGRAM} log -1 --format=%ct
                    WORKING_DIRECTORY ${source} OUTPUT_VARIABLE epoch ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out_epoch} "${epoch}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND WHAT STREQUAL "epoch")
  korvix_source_date_epoch(${SOURCE} epoch)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${epoch}")
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  korvix_package_version(${SOURCE} ${BASE} version note)
  if(note)
    message("${version} (${note})")
  else()
    message("${version}")
  endif()
endif()
