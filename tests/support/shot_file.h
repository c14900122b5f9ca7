// A data file for tests that open one, written by the program's own writer: shot.kvd holds a
// ramp of Shot_Points samples on A1 in front and the same ramp on A2 behind, and shot.kvs
// beside it puts the view at sample Shot_View_Position and the background's logic traces in
// their lower slot. Writing goes through the live and background sets, which keep the shot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

constexpr int Shot_Points = 500;
constexpr int Shot_View_Position = 120;

// The code of sample i of the ramp.
int32_t Shot_Code(int i);

// Writes shot.kvd and shot.kvs into `dir`; returns the path of shot.kvd.
std::string Write_Shot(const std::filesystem::path& dir);
