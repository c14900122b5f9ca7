// Generator programs (.kvg): assembling and applying them.
#pragma once

#include <string>

class TMFrm;

// Assembles a generator program; with quiet set, errors go to Awg_Message instead of boxes.
void Load_Awg_File(TMFrm& form, const std::string& path, int quiet);
