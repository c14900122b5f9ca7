// The first paint reloads the analyser calibrations the settings name; a file that is gone says
// so once and is forgotten, so that the next start is silent.
#include <gtest/gtest.h>

#include <fstream>

#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "calibration/analyser_clbr_file.h"
#include "files/temp_dir.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/program_info.h"
#include "support/fake_ui.h"
#include "window_state/busy.h"

TEST(Analyser_Clbr_Startup, NamedFilesAreLoadedAndAMissingOneIsForgotten) {
  fake::Ui ui;
  Temp_Dir dir;
  const Program_Info saved = Program;
  Program.file_name = Program.name = "korvix";
  setenv("KORVIX_INI", "/nonexistent-folder/korvix.ini", 1);
  First_Paint = 1;
  Single_Instance_Event.Set();
  Create_All_Forms();

  Clbr_File_Header h;
  h.Word = {3, 10000, 100000000, 2000, 0, 1};
  const std::vector<Complex> e(3, Complex{0.25, 0.5});
  const std::span<const Complex> arrays[] = {e, e, e};
  const std::string kvo = (dir.path / "osl.kvo").string(), kvc = (dir.path / "gone.kvc").string();
  std::ofstream(kvo, std::ios::binary) << Clbr_File_Bytes(h, arrays);
  AA_Clbr_File = kvo;  // as the program INI named them
  NA_Clbr_File = kvc;
  Aa_Clbr_Header = Na_Clbr_Header = {};

  ui.Expect_Modal("Form_Sel_Lng");
  ui.Expect_Box("Open NA Calibration", kvc + "\r\nFile not found.");
  MFrm->FormPaint();
  EXPECT_EQ(NA_Clbr_File, "");
  EXPECT_EQ(AA_Clbr_File, kvo);
  EXPECT_EQ(Aa_Clbr_Header.Word[0], 3u);
  EXPECT_EQ(Aa_Clbr_E3[2].im, 0.5);

  Scope_Thread.Stop();
  Destroy_All_Forms();
  Program = saved;
  AA_Clbr_File.clear();
  unsetenv("KORVIX_INI");
}
