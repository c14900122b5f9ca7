#include "files/data_file.h"

// Data files are not read yet.
void Load_Data_File(TMFrm&, const std::string&) {}
