// Where the FPGA image comes from: the file KORVIX_FPGA_IMAGE names, else the first file that
// exists of the two other places, else the placeholder; a file of any other length, one that
// cannot be read, or a named one that is not there, is refused with a text that names it; and
// what a failed configuration adds to the supervisor's question.
#include "acquisition/fpga_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "acquisition/fpga_image.h"
#include "platform/language.h"
#include "support/fpga_places.h"
#include "support/program_state.h"

namespace {

class Fpga_Source : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Program_Globals(); }
  void TearDown() override { Lang_Russian = 0; }
  Fpga_Places places_;
};

TEST_F(Fpga_Source, TheFirstPlaceThatHoldsAFileWins) {
  const std::string given = (places_.Folder() / "given.bin").string();
  struct Case {
    const char* name;
    bool variable_set, given_exists, user_exists, installed_exists;
    int expected;  // 0 placeholder, 1 given, 2 user, 3 installed
  };
  const Case cases[] = {
      {"nothing anywhere", false, false, false, false, 0},
      {"only the installed one", false, false, false, true, 3},
      {"the user's before the installed one", false, false, true, true, 2},
      {"the variable's before both", true, true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(places_.Folder() / "data");
    std::filesystem::remove_all(places_.Folder() / "share");
    std::filesystem::remove(given);
    const auto one = Fpga_Places::Image(1, FPGA_Image_Length);
    const auto two = Fpga_Places::Image(2, FPGA_Image_Length);
    const auto three = Fpga_Places::Image(3, FPGA_Image_Length);
    if (c.variable_set) setenv("KORVIX_FPGA_IMAGE", given.c_str(), 1);
    else unsetenv("KORVIX_FPGA_IMAGE");
    if (c.given_exists) Fpga_Places::Write(given, one);
    if (c.user_exists) Fpga_Places::Write(places_.User_Path(), two);
    if (c.installed_exists) Fpga_Places::Write(places_.Installed_Path(), three);

    const FPGA_Image_Choice choice = Choose_FPGA_Image();
    EXPECT_FALSE(choice.Refused()) << choice.refusal;
    const std::string paths[] = {"", given, places_.User_Path(), places_.Installed_Path()};
    EXPECT_EQ(choice.path, paths[c.expected]);
    const std::vector<uint8_t> bytes(choice.Bytes().begin(), choice.Bytes().end());
    switch (c.expected) {
      case 0: EXPECT_TRUE(std::ranges::equal(choice.Bytes(), FPGA_Image_Bytes())); break;
      case 1: EXPECT_EQ(bytes, one); break;
      case 2: EXPECT_EQ(bytes, two); break;
      default: EXPECT_EQ(bytes, three); break;
    }
  }
}

TEST_F(Fpga_Source, TheUsersPlaceFollowsTheBaseDirectoryRules) {
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/someone", 1);
  EXPECT_EQ(FPGA_User_Image_Path(), "/data/someone/korvix/fpga.bin");
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(FPGA_User_Image_Path(), "/home/someone/.local/share/korvix/fpga.bin");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(FPGA_User_Image_Path(), "/home/someone/.local/share/korvix/fpga.bin");
  unsetenv("HOME");
  EXPECT_EQ(FPGA_User_Image_Path(), "");
  EXPECT_EQ(FPGA_Image_Places(), std::vector<std::string>{places_.Installed_Path()});
}

TEST_F(Fpga_Source, AFileThatIsNotTheImageIsRefusedByNameAndLength) {
  const std::string path = places_.User_Path();
  struct Case {
    const char* name;
    size_t length;
    const char* english;
    const char* russian;
  };
  const Case cases[] = {
      {"short", 1000, "\r\nWrong FPGA image length: 1000 bytes instead of 337202.",
       "\r\nНеверная длина образа FPGA: 1000 байт вместо 337202."},
      {"empty", 0, "\r\nWrong FPGA image length: 0 bytes instead of 337202.",
       "\r\nНеверная длина образа FPGA: 0 байт вместо 337202."},
      {"one byte too many", FPGA_Image_Length + 1,
       "\r\nWrong FPGA image length: 337203 bytes instead of 337202.",
       "\r\nНеверная длина образа FPGA: 337203 байт вместо 337202."},
  };
  for (const Case& c : cases)
    for (const uint8_t ru : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << (ru ? ", Russian" : ", English"));
      Lang_Russian = ru;
      Fpga_Places::Write(path, Fpga_Places::Image(4, c.length));
      const FPGA_Image_Choice choice = Choose_FPGA_Image();
      EXPECT_EQ(choice.path, path);
      EXPECT_EQ(choice.refusal, path + (ru ? c.russian : c.english));
      EXPECT_TRUE(choice.file.empty());
    }
}

TEST_F(Fpga_Source, AVariableNamingNoFileIsRefusedNotPassedOver) {
  const std::string typo = (places_.Folder() / "fgpa.bin").string();
  setenv("KORVIX_FPGA_IMAGE", typo.c_str(), 1);
  Fpga_Places::Write(places_.User_Path(), Fpga_Places::Image(2, FPGA_Image_Length));
  for (const uint8_t ru : {0, 1}) {
    Lang_Russian = ru;
    const FPGA_Image_Choice choice = Choose_FPGA_Image();
    EXPECT_EQ(choice.path, typo);
    EXPECT_EQ(choice.refusal, typo + (ru ? "\r\nKORVIX_FPGA_IMAGE указывает на несуществующий файл."
                                         : "\r\nKORVIX_FPGA_IMAGE names a file that does not exist."));
    EXPECT_TRUE(choice.file.empty()) << "nothing is sent, the user's image neither";
  }
  setenv("KORVIX_FPGA_IMAGE", "", 1);  // set but empty: not set
  EXPECT_EQ(Choose_FPGA_Image().path, places_.User_Path());
}

TEST_F(Fpga_Source, AFileThatCannotBeReadIsRefusedAndNotPassedOver) {
  // A folder where the file should be cannot be read as one, whoever runs the test; the
  // installed image behind it is not taken in its place.
  std::filesystem::create_directories(places_.User_Path());
  Fpga_Places::Write(places_.Installed_Path(), Fpga_Places::Image(5, FPGA_Image_Length));
  const FPGA_Image_Choice choice = Choose_FPGA_Image();
  EXPECT_EQ(choice.path, places_.User_Path());
  EXPECT_TRUE(choice.refusal.starts_with(places_.User_Path() + "\r\nCan't read file: ")) << choice.refusal;
  EXPECT_TRUE(choice.file.empty());
}

TEST_F(Fpga_Source, AFailedConfigurationSaysWhatItKnowsOfItsImage) {
  // Nothing to add before any configuration, nor after one with a good file.
  EXPECT_EQ(FPGA_Failure_Note(), "");
  Fpga_Places::Write(places_.User_Path(), Fpga_Places::Image(6, FPGA_Image_Length));
  EXPECT_FALSE(Take_FPGA_Image().Refused());
  EXPECT_EQ(FPGA_Failure_Note(), "");

  // A refused file: its refusal, until the next configuration or the fault is handled.
  Fpga_Places::Write(places_.User_Path(), Fpga_Places::Image(6, 10));
  const FPGA_Image_Choice refused = Take_FPGA_Image();
  ASSERT_TRUE(refused.Refused());
  EXPECT_EQ(FPGA_Failure_Note(), "\r\n" + refused.refusal);
  Forget_FPGA_Failure_Note();
  EXPECT_EQ(FPGA_Failure_Note(), "");

  // The placeholder that the instrument did not start: where the image belongs, on a line of
  // its own, in the language of the moment the question is asked.
  std::filesystem::remove(places_.User_Path());
  EXPECT_TRUE(Take_FPGA_Image().Placeholder());
  Note_Placeholder_Not_Started();
  EXPECT_EQ(FPGA_Failure_Note(),
            "\r\nThe built-in FPGA image is only a placeholder. Put the instrument's image in\r\n" +
                places_.User_Path());
  Lang_Russian = 1;
  EXPECT_EQ(FPGA_Failure_Note(),
            "\r\nВстроенный образ FPGA - только заглушка. Поместите образ прибора в\r\n" + places_.User_Path());
  // Its folder not there yet: the command that makes it.
  const std::string folder = std::filesystem::path(places_.User_Path()).parent_path().string();
  std::filesystem::remove_all(places_.Folder() / "data");
  EXPECT_EQ(FPGA_Failure_Note(),
            "\r\nВстроенный образ FPGA - только заглушка. Поместите образ прибора в\r\n" + places_.User_Path() +
                "\r\nЭтой папки ещё нет. Создайте её:\r\nmkdir -p " + folder);
  Lang_Russian = 0;
  EXPECT_EQ(FPGA_Failure_Note(),
            "\r\nThe built-in FPGA image is only a placeholder. Put the instrument's image in\r\n" +
                places_.User_Path() + "\r\nThe folder does not exist yet. Create it:\r\nmkdir -p " + folder);
  // The next configuration starts with nothing to say.
  EXPECT_TRUE(Take_FPGA_Image().Placeholder());
  EXPECT_EQ(FPGA_Failure_Note(), "");
}

}  // namespace
