// Where the tests' own files are (fixtures, golden files): the tests/ folder of the checkout.
// Taken from the build, not from __FILE__, which a compiler cache may make relative to the
// build folder.
#pragma once

#include <filesystem>

std::filesystem::path Tests_Source_Dir();
