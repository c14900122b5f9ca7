# Debian's build flags (dpkg-buildflags, every hardening feature on) for a build that may become
# the package: fortified C library calls, the strong stack protector, a read-only relocation
# table bound at start (RELRO, BIND_NOW), and debug information, which the package moves into
# its -dbgsym package. Where Debian's flags lack them (they do on Debian 12), two more are added:
# stack clash protection (-fstack-clash-protection: a large stack allocation cannot jump over
# the guard page) and, on x86-64, control-flow protection (-fcf-protection: indirect branches
# land only on marked entries, returns only where they came from, where the CPU enforces it).
# The program reads files from anywhere; these flags make a fault in that code harder to exploit.
#
# The build folder's path is mapped out of the debug information and the compiler's file names
# too (as Debian's flags map the source tree's), so that two builds of one commit in two folders
# make the same files.
#
# They apply to Release and RelWithDebInfo builds without sanitizers or fuzzing (the build type's
# own optimisation flags come after Debian's -O2 and so still decide); KORVIX_DEBIAN_FLAGS=OFF
# leaves them out.
option(KORVIX_DEBIAN_FLAGS "Build Release with Debian's hardening flags (dpkg-buildflags)" ON)

# korvix_complete_debian_flags(<flags var>): appends the protections above that the flags lack,
# and the build folder's path map.
function(korvix_complete_debian_flags var)
  set(flags "${${var}}")
  if(NOT flags MATCHES "-fstack-clash-protection")
    string(APPEND flags " -fstack-clash-protection")
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT flags MATCHES "-fcf-protection")
    string(APPEND flags " -fcf-protection")
  endif()
  string(APPEND flags " -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  set(${var} "${flags}" PARENT_SCOPE)
endfunction()

function(korvix_use_debian_flags)
  if(NOT KORVIX_DEBIAN_FLAGS OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$"
     OR KORVIX_SANITIZE OR KORVIX_TSAN OR KORVIX_FUZZ)
    return()
  endif()
  find_program(KORVIX_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT KORVIX_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found (package dpkg-dev): built without Debian's hardening flags")
    return()
  endif()
  # Run in the source tree: its path is the one the flags map out of the debug information.
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${KORVIX_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  korvix_complete_debian_flags(CFLAGS)
  korvix_complete_debian_flags(CXXFLAGS)
  set(CMAKE_C_FLAGS "${CPPFLAGS} ${CFLAGS} ${CMAKE_C_FLAGS}" PARENT_SCOPE)
  set(CMAKE_CXX_FLAGS "${CPPFLAGS} ${CXXFLAGS} ${CMAKE_CXX_FLAGS}" PARENT_SCOPE)
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}" PARENT_SCOPE)
  endforeach()
  message(STATUS "Debian's build flags: ${CPPFLAGS} ${CXXFLAGS} ${LDFLAGS}")
endfunction()
korvix_use_debian_flags()
