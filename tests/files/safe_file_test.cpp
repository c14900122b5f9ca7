// Whole-file saving: a save replaces the file in one step or not at all.
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

mode_t Mode_Of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Nothing but the files named is left in the folder (no temporary file).
void Expect_Only(const fs::path& dir, std::initializer_list<const char*> names) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++n;
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [&](const char* s) { return e.path().filename() == s; }),
              names.end())
        << "left behind: " << e.path();
  }
  EXPECT_EQ(n, names.size());
}

TEST(SafeFile, CreatesAndReplacesKeepingTheMode) {
  Temp_Dir dir;
  const fs::path p = dir.path / "a.kvs";
  const mode_t old_mask = umask(027);
  ASSERT_TRUE(Safe_Write_File(p, "first"));
  umask(old_mask);
  EXPECT_EQ(Slurp(p), "first");
  EXPECT_EQ(Mode_Of(p), 0640u);

  chmod(p.c_str(), 0604);
  ASSERT_TRUE(Safe_Write_File(p, "second, longer"));
  EXPECT_EQ(Slurp(p), "second, longer");
  EXPECT_EQ(Mode_Of(p), 0604u);
  Expect_Only(dir.path, {"a.kvs"});
}

TEST(SafeFile, FollowsSymbolicLinks) {
  Temp_Dir dir;
  fs::create_directory(dir.path / "real");
  Put(dir.path / "real" / "t.ini", "old");
  fs::create_symlink("real/t.ini", dir.path / "link.ini");
  fs::create_symlink("link.ini", dir.path / "link2.ini");
  ASSERT_TRUE(Safe_Write_File(dir.path / "link2.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link2.ini"));
  EXPECT_EQ(Slurp(dir.path / "real" / "t.ini"), "new");
}

TEST(SafeFile, FailuresLeaveTheOldFileWholeAndSayWhy) {
  Temp_Dir dir;
  std::string why;
  EXPECT_FALSE(Safe_Write_File(dir.path / "no_such_folder" / "x.kvs", "data", &why));
  EXPECT_FALSE(why.empty());

  fs::create_directory(dir.path / "folder");
  why.clear();
  EXPECT_FALSE(Safe_Write_File(dir.path / "folder", "data", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(fs::is_directory(dir.path / "folder"));

  // A write that runs out of room (here: the file-size limit, which holds for root as well).
  const fs::path p = dir.path / "keep.ini";
  Put(p, "the old settings");
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  why.clear();
  const bool ok = Safe_Write_File(p, std::string(1000, 'x'), &why);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Slurp(p), "the old settings");
  Expect_Only(dir.path, {"keep.ini", "folder"});
}

// Sets a file's modification time a minute back.
void Age(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec - 60, 0}};
  utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A save killed before its rename leaves its temporary behind; the next save of that target
// removes such leftovers, and only them.
TEST(SafeFile, ASaveRemovesItsTargetsLeftoversAndNothingElse) {
  Temp_Dir dir;
  const std::string prefix = Temporary_Prefix("a.kvs");
  EXPECT_EQ(prefix, ".a.kvs.saving-");
  struct Entry {
    std::string name;
    enum { File, Folder, Link } kind;
    bool old, removed;
  };
  const Entry entries[] = {
      {prefix + "Ab3dE9", Entry::File, true, true},
      {prefix + "zzzzzz", Entry::File, true, true},
      {prefix + "FRESH1", Entry::File, false, false},   // may be a save under way
      {prefix + "LOCKED", Entry::File, true, false},    // a save under way holds it
      {prefix + "abcde", Entry::File, true, false},     // not six letters or digits
      {prefix + "abcdefg", Entry::File, true, false},
      {prefix + "abc-ef", Entry::File, true, false},
      {".b.kvs.saving-abcdef", Entry::File, true, false},  // another target's
      {"a.kvs.saving-abcdef", Entry::File, true, false},
      {".a.kvs.abcdef", Entry::File, true, false},
      {prefix + "DIRDIR", Entry::Folder, true, false},
      {prefix + "LINK01", Entry::Link, true, false},
  };
  for (const Entry& e : entries) {
    const fs::path p = dir.path / e.name;
    if (e.kind == Entry::Folder) fs::create_directory(p);
    else if (e.kind == Entry::Link) fs::create_symlink(prefix + "zzzzzz", p);
    else Put(p, "left over");
    if (e.old) Age(p);
  }
  const int held = open((dir.path / (prefix + "LOCKED")).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_TRUE(Safe_Write_File(dir.path / "a.kvs", "saved"));
  close(held);
  for (const Entry& e : entries)
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.path / e.name)), !e.removed) << e.name;
  EXPECT_EQ(Slurp(dir.path / "a.kvs"), "saved");
}

// Saves killed at any moment leave the file whole (the old or a new version, never a mix), and
// the next save clears what they left.
TEST(SafeFile, KilledSavesLeaveTheFileWholeAndTheNextSaveTidies) {
  Temp_Dir dir;
  const fs::path p = dir.path / "k.ini";
  const std::string versions[] = {std::string(300000, 'a'), std::string(200000, 'b')};
  ASSERT_TRUE(Safe_Write_File(p, versions[0]));
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0;; ++i) Safe_Write_File(p, versions[i % 2]);
    }
    usleep(static_cast<useconds_t>(500 + round * 97 % 3000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = Slurp(p);
    ASSERT_TRUE(now == versions[0] || now == versions[1]) << "torn after round " << round;
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    if (e.path().filename() != "k.ini") Age(e.path());
  ASSERT_TRUE(Safe_Write_File(p, "final"));
  Expect_Only(dir.path, {"k.ini"});
}

TEST(SafeFile, ReadsWholeFilesWithinALimit) {
  Temp_Dir dir;
  std::string out = "stale";
  EXPECT_EQ(Read_Whole_File(dir.path / "none", out, 100), Read_Status::Absent);
  EXPECT_TRUE(out.empty());
  Put(dir.path / "f", std::string(100, 'a'));
  EXPECT_EQ(Read_Whole_File(dir.path / "f", out, 100), Read_Status::Ok);
  EXPECT_EQ(out.size(), 100u);
  EXPECT_EQ(Read_Whole_File(dir.path / "f", out, 99), Read_Status::Too_Large);
  EXPECT_TRUE(out.empty());
  // Nothing but a regular file is read (a pipe: see the settings store's refused files).
  for (const std::string p : {dir.path.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(p);
    std::string why;
    out = "stale";
    EXPECT_EQ(Read_Whole_File(p, out, 100, &why), Read_Status::Failed);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
