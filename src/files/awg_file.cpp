#include "files/awg_file.h"

// Generator programs are not assembled yet.
void Load_Awg_File(TMFrm&, const std::string&, int) {}
