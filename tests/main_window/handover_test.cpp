/*
 * Checks the decisions made when a path is handed over to the program or dropped on its window:
 * what to open, when to refuse and when to do nothing. Tables of cases run through
 * Decide_Hand_Over and Decide_Drop, which are given a path and a busy flag and return an action.
 * The path helpers and the message for unsupported files are checked separately.
 */
#include "main_window/start/handover.h"

#include <gtest/gtest.h>

#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

namespace {

// 6 + 300 + 1 = 307 characters, so an extension must still be found far into a long path.
const std::string Long_Folder = "/data/" + std::string(300, 'f') + "/";

// No argument or an empty path only raises the window, even when busy. With a path, busy drops the
// request. Otherwise the last extension decides in any letter case, and an unknown one is opened
// as data.
TEST(HandOver, RaisesWhenIdleOrWithoutArgumentAndOpensByExtension) {
  using A = Hand_Over_Action;
  struct Case {
    int count;
    std::string path;
    bool busy;
    A expected;
  } cases[] = {
      {0, "/opt/korvix", false, A::Raise_Only},
      {0, "/opt/korvix", true, A::Raise_Only},
      {1, "", false, A::Raise_Only},
      {1, "", true, A::Raise_Only},
      {1, "/d/wave.kvg", false, A::Raise_And_Open_Awg},
      {1, "/d/wave.KVG", false, A::Raise_And_Open_Awg},
      {3, "/d/wave.KvG", false, A::Raise_And_Open_Awg},
      {1, "/d/setup.kvs", false, A::Raise_And_Open_Settings},
      {1, "/d/shot.kvd", false, A::Raise_And_Open_Data},
      {1, "/d/notes.txt", false, A::Raise_And_Open_Data},
      {1, "/d/noext", false, A::Raise_And_Open_Data},
      {1, "/d/folder.kvg/noext", false, A::Raise_And_Open_Data},
      {1, "/d/wave.kvg.bak", false, A::Raise_And_Open_Data},
      {1, Long_Folder + "wave.kvg", false, A::Raise_And_Open_Awg},
      {1, "/d/wave.kvg", true, A::Drop},
      {1, "/d/notes.txt", true, A::Drop},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decide_Hand_Over(c.count, c.path, c.busy), c.expected)
        << c.count << " " << c.path << " busy " << c.busy;
}

// Unlike a hand-over, a drop refuses unknown extensions. Busy is decided first, so notes.txt is
// then ignored without being reported as unsupported.
TEST(Drop, OpensKnownTypesAndRefusesTheRest) {
  using A = Drop_Action;
  struct Case {
    std::string path;
    bool busy;
    A expected;
  } cases[] = {
      {"/d/wave.kvg", false, A::Open_Awg},
      {"/d/wave.Kvg", false, A::Open_Awg},
      {"/d/setup.KVS", false, A::Open_Settings},
      {"/d/shot.kvd", false, A::Open_Data},
      {Long_Folder + "shot.KvD", false, A::Open_Data},
      {"/d/notes.txt", false, A::Unsupported},
      {"/d/noext", false, A::Unsupported},
      {"/d/shot.kvd", true, A::Ignore},
      {"/d/notes.txt", true, A::Ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decide_Drop(c.path, c.busy), c.expected) << c.path << " busy " << c.busy;
}

// The extension keeps its dot and the folder its final slash; a dot inside a folder name does not
// count.
TEST(HandOver, ExtensionAndFolderOfAPath) {
  struct Case {
    std::string path, extension, folder;
  } cases[] = {
      {"/a/b/c.kvd", ".KVD", "/a/b/"},
      {"c.Kvs", ".KVS", ""},
      {"/c", "", "/"},
      {"/a.b/c", "", "/a.b/"},
      {"/a/архив.kvg", ".KVG", "/a/"},
      {"/a/b.", ".", "/a/"},
      {Long_Folder + "x.kvd", ".KVD", Long_Folder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Extension_Upper(c.path), c.extension) << c.path;
    EXPECT_EQ(Folder_Of(c.path), c.folder) << c.path;
  }
}

TEST(Drop, UnsupportedBoxSpeaksTheCurrentLanguage) {
  // There is no fixture to reset the language, so it is put back for later tests.
  const uint8_t saved = Lang_Russian;
  Lang_Russian = 0;
  EXPECT_EQ(Unsupported_Drop_Caption(), "Open File");
  EXPECT_EQ(Unsupported_Drop_Text("/d/notes.txt"), "/d/notes.txt\r\nUnsupported file format.");
  Lang_Russian = 1;
  EXPECT_EQ(Unsupported_Drop_Caption(), "Открытие файла");
  EXPECT_EQ(Unsupported_Drop_Text("/d/notes.txt"),
            "/d/notes.txt\r\nФормат файла не поддерживается.");
  Lang_Russian = saved;
  EXPECT_EQ(Unsupported_Drop_Flags(), ui::MB_ICONSTOP | ui::MB_OK);
}

}  // namespace
