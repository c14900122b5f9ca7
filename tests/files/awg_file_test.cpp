// Loading generator programs into the main window: reports, the listing beside the program, the
// apply step, and that a program that fails changes nothing that runs.
#include "files/awg_file.h"

#include <gtest/gtest.h>

#include "acquisition/global.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "files/awg_asm.h"
#include "files/settings_fixture.h"
#include "platform/program_info.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"

namespace {

constexpr unsigned Info_Box = ui::MB_OK | ui::MB_ICONINFORMATION;
constexpr unsigned Stop_Box = ui::MB_OK | ui::MB_ICONSTOP;

class Awg_File_Test : public Settings_Test {
 protected:
  void SetUp() override {
    Settings_Test::SetUp();
    saved_program_ = Program;
    Program.folder = dir.path.string() + "/";  // where kvg.lst goes
  }
  void TearDown() override {
    Program = saved_program_;
    Settings_Test::TearDown();
  }

  std::string Program_File(const char* name, const std::string& text) {
    const std::string p = Path(name);
    Write_File(p, text);
    return p;
  }
  std::string Listing() const { return Read_File((dir.path / "kvg.lst").string()); }

  std::vector<std::pair<std::string, int64_t>> Combo() const {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& i : f->ComboBox_AWG.Items()) out.emplace_back(i.text, i.value);
    return out;
  }

  // Everything a program applies, to compare before and after a failure.
  struct Applied {
    std::array<int32_t, Awg_Memory_Words> table;
    std::string file;
    std::vector<std::pair<std::string, int64_t>> combo;
    int index;
    int32_t fast, slow, ampl, dc, select, default_clock, default_ampl;
    bool awg_mode;
    bool operator==(const Applied&) const = default;
  };
  Applied State() const {
    return {AWG_Table, AWG_File, Combo(), f->ComboBox_AWG.Item_Index(), Gen_AWG_FFast,
            Gen_AWG_FSlow, Gen_Ampl, Gen_DC_Shift, AWG_Select, Awg_Default_Clock,
            Awg_Default_Ampl, f->SpeedButton_AWG.Down()};
  }

  Program_Info saved_program_;
};

TEST_F(Awg_File_Test, AGoodProgramIsReportedListedAndApplied) {
  const std::string p = Program_File("test.kvg", "#CLOCK 100\nstart: OUT 100 // up\nJMP start\n");
  Gen_Ampl = 1234;
  Gen_DC_Shift = 500;
  AWG_File_State = 1;
  f->SpeedButton_Mod.Set_Down(true);
  ui.Expect_Box("Open AWG File", "test.kvg\r\n\r\nLines = 3\r\nCommands = 2 (0.1%)");
  Load_Awg_File(*f, p, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "test.kvg\r\n\r\nLines = 3\r\nCommands = 2 (0.1%)");
  EXPECT_EQ(ui.boxes[0].flags, Info_Box);

  EXPECT_EQ(AWG_File_State, 0);
  EXPECT_EQ(Gen_AWG_FFast, 0);
  EXPECT_EQ(Gen_AWG_FSlow, 100);
  EXPECT_EQ(Awg_Default_Clock, 100);
  EXPECT_EQ(Gen_Ampl, 1234) << "no #AMP: the amplitude stays";
  EXPECT_EQ(Awg_Default_Ampl, -1);
  EXPECT_EQ(Gen_DC_Shift, 0) << "no #DC_OFFSET: the level goes to 0";
  EXPECT_EQ(Combo(), (std::vector<std::pair<std::string, int64_t>>{
                         {"D1 trigger mark OFF", 2048}, {"Addr 0", 0}, {"start", 0}}));
  EXPECT_EQ(f->ComboBox_AWG.Item_Index(), 0);
  EXPECT_EQ(AWG_Select, 2048);
  EXPECT_TRUE(f->SpeedButton_AWG.Down());
  EXPECT_FALSE(f->SpeedButton_Mod.Down());
  EXPECT_EQ(AWG_Run_Req, 1);
  EXPECT_EQ(AWG_File, p);
  EXPECT_EQ(AWG_Table[0], 0x0064);
  EXPECT_EQ(AWG_Table[1], 0x9000);
  EXPECT_EQ(Send_AWG_Req, 1);
  // The register image follows: 100 x 5 ns a step.
  EXPECT_EQ(Device_Register_Image.Get(Reg_AWG_Step), 99u);
  EXPECT_EQ(f->ScrollBar_TF_0.Position(), 100);

  const std::string listing = Listing();
  EXPECT_NE(listing.find("\r\n" + p + "\r\n"), std::string::npos);
  EXPECT_NE(listing.find("0x001:  JMP       start       0x9000\r\n"), std::string::npos);
  EXPECT_NE(listing.find("Commands = 2 (0.1%)\r\n\r\n"), std::string::npos);
}

TEST_F(Awg_File_Test, DirectivesSetTheGenerator) {
  struct Case {
    const char* source;
    int32_t fast, slow, ampl, dc, run;
  };
  const Case cases[] = {
      {"#BAUD 9600\n#CLOCK 5\n#AMP 50\n#DC_OFFSET -3000", 2, 833, 2000, -3000, 1},  // 20833
      {"#CLOCK 100000000\n#AUTOR 0\n#AMP 100", 10000, 0, 4000, 0, 0},
      {"#CLOCK 123456\n#AMP 0", 12, 3456, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AWG_Run_Req = 0;
    Load_Awg_File(*f, Program_File("d.kvg", std::string("#NOMSG 1\n") + c.source), 0);
    EXPECT_EQ(Gen_AWG_FFast, c.fast);
    EXPECT_EQ(Gen_AWG_FSlow, c.slow);
    EXPECT_EQ(Awg_Default_Clock, c.fast * 10000 + c.slow);
    EXPECT_EQ(Gen_Ampl, c.ampl);
    EXPECT_EQ(Awg_Default_Ampl, c.ampl / 40);
    EXPECT_EQ(Gen_DC_Shift, c.dc);
    EXPECT_EQ(AWG_Run_Req, c.run);
  }
}

TEST_F(Awg_File_Test, ReportsGoToBoxesOrToThePanel) {
  struct Case {
    const char* source;
    int quiet;
    unsigned box;         // 0: no box
    const char* message;  // Awg_Message when no box
  };
  const Case cases[] = {
      {"OUT 1", 0, Info_Box, ""},
      {"OUT 1", 1, 0, "Lines = 1  Commands = 1"},
      {"#NOMSG 1\nOUT 1\nOUT 2", 0, 0, "Lines = 3  Commands = 2"},
      {"#NOMSG 2\nOUT 1", 0, 0, "Lines = 2  Commands = 1"},
      {"OUT 1\nBAD 2", 0, Stop_Box, ""},
      {"#NOMSG 1\nBAD 2", 0, Stop_Box, ""},
      {"#NOMSG 2\nBAD 2", 0, 0, "Error in line 2\r\nInvalid command - BAD"},
      {"BAD 2\n#NOMSG 2", 0, Stop_Box, ""},  // a later #NOMSG does not reach the error
      {"BAD 2", 1, 0, "Error in line 1\r\nInvalid command - BAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Awg_Message = "old";
    Awg_Msg_Countdown = 0;
    ui.boxes.clear();
    if (c.box) ui.Expect_Box("Open AWG File", "");
    Load_Awg_File(*f, Program_File("r.kvg", c.source), c.quiet);
    if (c.box) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].flags, c.box);
      EXPECT_EQ(Awg_Message, "old");
      EXPECT_EQ(Awg_Msg_Countdown, 0);
    } else {
      EXPECT_EQ(Awg_Message, c.message);
      EXPECT_EQ(Awg_Msg_Countdown, 4);
    }
  }
}

TEST_F(Awg_File_Test, AFailingProgramChangesNothingThatRuns) {
  const std::string good = Program_File("good.kvg", "#CLOCK 777\n#AMP 10\n#DC_OFFSET 100\nloop: OUT 5; JMP loop");
  Load_Awg_File(*f, good, 1);
  f->ComboBox_AWG.Set_Item_Index(2);
  AWG_Select = 0;
  Send_AWG_Req = 0;
  AWG_Run_Req = 0;
  const Applied before = State();

  std::string full;
  for (int i = 0; i <= Awg_Memory_Words; ++i) full += "OUT 1\n";
  for (const std::string& bad :
       {std::string("#CLOCK 5\n#AMP 99\nOUT 7\nJMP nowhere"), std::string("_SIN 5000"), full,
        std::string("OUT 1\n\0\x01\x02", 9), std::string("#DC_OFFSET -50\nx: OUT 1\nX: OUT 2")}) {
    SCOPED_TRACE(bad.substr(0, 20));
    Load_Awg_File(*f, Program_File("bad.kvg", bad), 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Send_AWG_Req, 0);
    EXPECT_EQ(AWG_Run_Req, 0);
    EXPECT_EQ(Awg_Message.rfind("Error in line ", 0), 0u);
    // The listing still shows how far it got, and why it stopped.
    const std::string listing = Listing();
    EXPECT_NE(listing.find(Path("bad.kvg")), std::string::npos);
    EXPECT_NE(listing.find("\r\n" + Awg_Message + "\r\n\r\n"), std::string::npos);
  }
}

TEST_F(Awg_File_Test, UnreadableFilesAreReportedEvenWhenQuiet) {
  Load_Awg_File(*f, Program_File("good.kvg", "OUT 3"), 1);
  const Applied before = State();
  std::filesystem::remove(dir.path / "kvg.lst");
  std::filesystem::create_directory(dir.path / "folder.kvg");
  std::string huge(Awg_Max_File_Size + 1, '\n');
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {Path("gone.kvg"), "\r\nFile not found."},
      {Path("folder.kvg"), "\r\nCan't read file: it is a folder, not a file."},
      {Program_File("huge.kvg", huge), "\r\nFile is too large."},
  };
  for (const auto& c : cases) {
    AWG_File_State = 2;
    ui.Expect_Box("Open AWG file", c.path + c.reason);
    Load_Awg_File(*f, c.path, 1);
    EXPECT_EQ(ui.boxes.back().flags, Stop_Box);
    EXPECT_EQ(AWG_File_State, 0);
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "kvg.lst"));
  }
}

TEST_F(Awg_File_Test, ReassemblingKeepsTheChosenEntry) {
  const std::string p = Program_File("w.kvg", "a: OUT 1\nb: OUT 2\nc: OUT 3");
  Load_Awg_File(*f, p, 1);
  ASSERT_EQ(f->ComboBox_AWG.Count(), 5);
  f->ComboBox_AWG.Set_Item_Index(3);  // "b"
  // b moves and changes case and address: still chosen, with its new value.
  Write_File(p, "c: OUT 3\nx: OUT 0\nB: OUT 2\n");
  Load_Awg_File(*f, p, 1);
  EXPECT_EQ(f->ComboBox_AWG.Text(), "B");
  EXPECT_EQ(f->ComboBox_AWG.Item_Index(), 2);
  EXPECT_EQ(AWG_Select, 2);
  // "Addr 0" stays as it is.
  f->ComboBox_AWG.Set_Item_Index(1);
  Load_Awg_File(*f, p, 1);
  EXPECT_EQ(f->ComboBox_AWG.Item_Index(), 1);
  EXPECT_EQ(AWG_Select, 0);
  // A label that is gone, or another file, starts again at "D1 trigger mark OFF".
  f->ComboBox_AWG.Set_Item_Index(4);  // "x"
  Write_File(p, "c: OUT 3\n");
  Load_Awg_File(*f, p, 1);
  EXPECT_EQ(f->ComboBox_AWG.Item_Index(), 0);
  f->ComboBox_AWG.Set_Item_Index(2);
  Load_Awg_File(*f, Program_File("other.kvg", "c: OUT 3\n"), 1);
  EXPECT_EQ(f->ComboBox_AWG.Item_Index(), 0);
  EXPECT_EQ(AWG_Select, 2048);
}

TEST_F(Awg_File_Test, RussianReports) {
  Lang_Russian = 1;
  ui.Expect_Box("Открыть файл генератора ПФ", "p.kvg\r\n\r\nСтрок = 1\r\nКоманд = 1 (0.0%)");
  Load_Awg_File(*f, Program_File("p.kvg", "OUT 1"), 0);
  EXPECT_EQ(f->ComboBox_AWG.Item_Text(0), "Метка запуска на D1 ВЫКЛ");
  ui.Expect_Box("Открыть файл генератора ПФ", "Ошибка в строке 1\r\nПараметр вне диапазона - 5000");
  Load_Awg_File(*f, Program_File("p.kvg", "OUT 5000"), 0);
}

TEST_F(Awg_File_Test, OpenCommandAsksForAFileWithTheWindowBusy) {
  Last_Dir = dir.path.string() + "/";
  const std::string p = Program_File("menu.kvg", "OUT 9");
  ui.Expect_File("");  // cancelled
  f->Menu_Open_Gen_Form.User_Click();
  EXPECT_TRUE(AWG_File.empty());
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  ui.Expect_File(p);
  ui.Expect_Box("Open AWG File", "menu.kvg");
  ui.On_Box = [](const fake::Box&) { EXPECT_TRUE(Single_Instance_Event.Is_Set()); };
  Last_Dir = "/elsewhere/x/";
  f->Menu_Open_Gen_Form.User_Click();
  ASSERT_EQ(ui.file_dialogs.size(), 2u);
  const ui::File_Dialog& d = ui.file_dialogs[1];
  EXPECT_EQ(d.title, "Open AWG file");
  EXPECT_EQ(d.initial_dir, "/elsewhere/x/");
  EXPECT_EQ(d.default_ext, "kvg");
  EXPECT_EQ(d.filter, "AWG File (*.kvg)|*.kvg|All Files (*.*)|*.*");
  EXPECT_EQ(d.file_name, "");
  EXPECT_EQ(Last_Dir, dir.path.string() + "/");
  EXPECT_EQ(AWG_File, p);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
}

}  // namespace
