/*
 * Gives the path compiled in as KORVIX_TESTS_SOURCE_DIR.
 */
#include "support/source_tree.h"

std::filesystem::path Tests_Source_Dir() { return KORVIX_TESTS_SOURCE_DIR; }
