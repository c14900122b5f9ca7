// .kvd data files.
#pragma once

#include <string>

class TMFrm;

// Reads a data file into the frame record, traces and analyser arrays, then its settings file.
void Load_Data_File(TMFrm& form, const std::string& path);
