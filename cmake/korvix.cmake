# Shared helpers for the build. Sources are collected per folder, so adding a .cpp file to a
# folder needs no CMake edit (CONFIGURE_DEPENDS re-globs at build time).

function(korvix_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder; each test case becomes a CTest test, labelled
# with its program's name (so `ctest -L test_platform` runs one program's tests).
function(korvix_test_folder name dir)
  cmake_parse_arguments(T "QT" "" "LIBS" ${ARGN})
  korvix_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korvix_test_support GTest::gtest_main GTest::gmock)
  # Where the tests' own data files are, whatever the compiler makes of __FILE__.
  target_compile_definitions(${name} PRIVATE KORVIX_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests")
  # One environment entry at most: the discovered tests' properties cannot carry a list.
  set(props TIMEOUT 120 LABELS ${name})
  if(T_QT)
    list(APPEND props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
