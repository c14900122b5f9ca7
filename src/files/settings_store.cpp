#include "files/settings_store.h"

// The store is not built yet: nothing is read (the defaults stay) and nothing is written.
bool Load_Settings(TMFrm&, const std::string&, bool) { return false; }
void Save_Settings(TMFrm&, const std::string&, bool) {}
void Load_Settings_File(TMFrm&, const std::string&) {}
void Attach_Settings_File_Handlers(TMFrm&) {}
