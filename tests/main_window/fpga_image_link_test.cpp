// The FPGA image from a file, end to end against the simulated instrument: a file in the user's
// place goes to the instrument instead of the placeholder; a file of the wrong length is named
// in the supervisor's question and nothing starts; an instrument whose FPGA accepts only its own
// image refuses the placeholder, and the question says where that image belongs.
#include <gtest/gtest.h>

#include "acquisition/fpga_image.h"
#include "link_fixture.h"
#include "support/fpga_places.h"

namespace {

using Fpga_Image_Link = Main_Window_Link;

constexpr const char* Code_2 = "Recover after FPGA configuration failure.\r\nError code 2";

// The simulated instrument's FPGA takes only its own image (a pattern of `seed`), returned.
std::vector<uint8_t> Strict_Instrument(const Fpga_Places& places, uint8_t seed) {
  const auto own = Fpga_Places::Image(seed, FPGA_Image_Length);
  const std::string strict = (places.Folder() / "instrument.bin").string();
  Fpga_Places::Write(strict, own);
  link_test::Set_Option("KORVIX_SIM_FPGA_STRICT", strict.c_str());
  return own;
}

TEST_F(Fpga_Image_Link, TheUsersImageStartsAnInstrumentThatTakesOnlyItsOwn) {
  Fpga_Places places;
  const auto own = Strict_Instrument(places, 11);
  Fpga_Places::Write(places.User_Path(), own);

  Open();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Frames_Good > 0; }))
      << "the instrument starts only on its own image, byte for byte";
  EXPECT_EQ(Usb_Error, 0);
  Tick();
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Fpga_Image_Link, ThePlaceholderRefusedByTheInstrumentSaysWhereItsImageBelongs) {
  Fpga_Places places;
  const auto own = Strict_Instrument(places, 12);

  for (const uint8_t ru : {0, 1}) {
    SCOPED_TRACE(ru ? "Russian" : "English");
    Lang_Russian = ru;
    Open();
    f->SpeedButton_Run.User_Click();
    ASSERT_TRUE(Run_Until([] { return Usb_Error == 1; })) << "the placeholder must not start it";
    EXPECT_EQ(Device_Connected, 0);
    // The path on a line of its own, and the command that makes its folder, still missing.
    const std::string folder = (places.Folder() / "data/korvix").string();
    const std::string text =
        ru ? "Восстановление после сбоя инициализации FPGA.\r\nКод ошибки 2\r\n"
             "Встроенный образ FPGA - только заглушка. Поместите образ прибора в\r\n" + places.User_Path() +
                 "\r\nЭтой папки ещё нет. Создайте её:\r\nmkdir -p " + folder
           : std::string(Code_2) +
                 "\r\nThe built-in FPGA image is only a placeholder. Put the instrument's image in\r\n" +
                 places.User_Path() + "\r\nThe folder does not exist yet. Create it:\r\nmkdir -p " + folder;
    ui.Expect_Box(ru ? "Предупреждение" : "Warning", text, ui::IDNO);
    Tick();
    EXPECT_EQ(ui.boxes.back().text, text);
    EXPECT_EQ(Usb_Status, 1) << "No closes the link";
  }
  Lang_Russian = 0;

  // The image put in place, the next connection takes it: RUN re-opens, and the instrument runs.
  Fpga_Places::Write(places.User_Path(), own);
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Frames_Good > 0; }));
}

TEST_F(Fpga_Image_Link, AFileOfTheWrongLengthIsNamedAndTheNextConnectionTakesItsFix) {
  Fpga_Places places;
  const std::string given = (places.Folder() / "given.bin").string();
  setenv("KORVIX_FPGA_IMAGE", given.c_str(), 1);
  Fpga_Places::Write(given, Fpga_Places::Image(13, 1000));

  Open();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Usb_Error == 1; }));
  EXPECT_EQ(Device_Connected, 0);
  EXPECT_EQ(Frames_Good, 0u);
  const std::string text = std::string(Code_2) + "\r\n" + given +
                           "\r\nWrong FPGA image length: 1000 bytes instead of 337202.";
  // Yes, once the file is mended: the recovery's configuration reads it again and sends it.
  ui.On_Box = [&](const fake::Box&) { Fpga_Places::Write(given, Fpga_Places::Image(13, FPGA_Image_Length)); };
  ui.Expect_Box("Warning", text, ui::IDYES);
  Tick();
  ui.On_Box = nullptr;
  EXPECT_EQ(ui.boxes.back().text, text);
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Frames_Good > 0; }));
  Tick();
  EXPECT_EQ(ui.boxes.size(), 1u) << "no further question";
}

}  // namespace
