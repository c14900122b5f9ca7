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

# With KORVIX_PCH, precompiled headers for a target: only third-party headers, which change with
# the machine, never the program's own. A tree built without them (the default) still shows a
# file that misses one of its includes.
function(korvix_precompile target)
  if(KORVIX_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
# The Qt headers most of the Qt units include.
set(korvix_qt_headers <QApplication> <QWidget> <QPainter> <QTimer> <QString> <QPushButton>
    <QToolButton> <QMessageBox> <QKeyEvent> <QFontMetrics> <QAction>)

# One GoogleTest executable per test folder; each test case becomes a CTest test, labelled
# with its program's name (so `ctest -L test_platform` runs one program's tests). The program
# also runs whole as Whole.<name>, labelled "whole": one process, its tests shuffled with a fixed
# seed (tests/whole_program.sh), so that no test may depend on what another left behind. It
# starts first (COST) and runs beside the single tests. EXCLUDE names files of the folder that
# a library in LIBS already holds. TIMEOUT (seconds, 120 unless given) only catches a hang: a
# program whose single tests run long gives a longer one.
function(korvix_test_folder name dir)
  cmake_parse_arguments(T "QT" "LABEL;TIMEOUT" "LIBS;EXCLUDE" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  korvix_sources(srcs ${dir})
  list(TRANSFORM T_EXCLUDE PREPEND ${CMAKE_SOURCE_DIR}/${dir}/)
  list(REMOVE_ITEM srcs ${T_EXCLUDE})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korvix_test_support GTest::gtest_main GTest::gmock)
  # One environment entry at most: the discovered tests' properties cannot carry a list.
  set(env)
  if(T_QT)
    set(env ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(T_QT)
    korvix_precompile(${name} <gtest/gtest.h> ${korvix_qt_headers})
  else()
    korvix_precompile(${name} <gtest/gtest.h>)
  endif()
  # The listing runs when the program is built, maybe at the lowest priority beside another
  # tree's tests (scripts/test): its limit only catches a hang.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${name} ${env})
  if(T_LABEL)
    # A second label for every discovered test, given once the discovery has listed them.
    set(extra ${CMAKE_CURRENT_BINARY_DIR}/${name}_label.cmake)
    file(WRITE ${extra} "foreach(t IN LISTS ${name}_TESTS)\n"
                        "  set_tests_properties(\${t} PROPERTIES LABELS \"${name};${T_LABEL}\")\n"
                        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${extra})
  endif()
  add_test(NAME Whole.${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/whole_program.sh $<TARGET_FILE:${name}>)
  set_tests_properties(Whole.${name} PROPERTIES TIMEOUT 1800 COST 100000 LABELS "whole;${T_LABEL}" ${env})
endfunction()
