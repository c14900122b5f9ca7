// Generator programs (.kvg) in the running program: the "Open AWG File..." command, reading and
// assembling a program (awg_asm.h), its summary or error report, the listing "kvg.lst" beside
// the program, and the apply step that hands a good program to the generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TMFrm;

// What the last program applied gave as its defaults: the step-time divider from #BAUD or
// #CLOCK, and #AMP; -1 when it gave none. The generator panel offers to restore them.
extern int32_t Awg_Default_Clock, Awg_Default_Ampl;

// A longer .kvg file is refused (a program has at most 2048 words; this leaves ample room for
// comments).
constexpr size_t Awg_Max_File_Size = size_t{4} << 20;

// Assembles the program at `path` (a full path). A good program is applied: generator step
// time, amplitude and DC level from its directives, ComboBox_AWG refilled with its labels, the
// AWG mode on, AWG_File set and the upload requested. A bad one changes nothing that runs: its
// error (line and statement) goes to a box, or with `quiet` (or #NOMSG) to the generator panel.
// Either way "kvg.lst" is rewritten. A file that cannot be read is reported in a box, always.
void Load_Awg_File(TMFrm& form, const std::string& path, int quiet);

// "Open AWG File...": the open dialog, then Load_Awg_File, with the window busy.
void Menu_Open_Gen_FormClick(TMFrm& form);
void Attach_Awg_File_Handlers(TMFrm& form);
