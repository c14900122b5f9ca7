#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/language.h"

namespace {

// What a path is when it is not a file, in the program's language; "" for a regular file.
std::string Kind_Text(mode_t mode) {
  const bool ru = Lang_Russian != 0;
  if (S_ISDIR(mode)) return ru ? "это папка, а не файл" : "it is a folder, not a file";
  if (S_ISFIFO(mode)) return ru ? "это канал (FIFO), а не файл" : "it is a pipe (FIFO), not a file";
  if (S_ISSOCK(mode)) return ru ? "это сокет, а не файл" : "it is a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return ru ? "это устройство, а не файл" : "it is a device, not a file";
  if (!S_ISREG(mode)) return ru ? "это не файл" : "it is not a file";
  return "";
}

std::string Errno_Text(int err) { return File_Error_Text(err); }

bool Fail(std::string* error, int err) {
  if (error) *error = Errno_Text(err);
  return false;
}

// The folder part of a path with its trailing separator ("./" for a bare name).
std::string Folder_Part(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Follows a chain of symbolic links to the name that is (or will be) the real file. A link to
// a missing file resolves to that missing name, which the save then creates.
bool Resolve_Links(std::string& path, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    if (static_cast<size_t>(n) >= buf.size()) {  // the link changed under us: read it again
      continue;
    }
    std::string target(buf.data(), static_cast<size_t>(n));
    path = !target.empty() && target[0] == '/' ? target : Folder_Part(path) + target;
  }
  err = ELOOP;
  return false;
}

// The process's file-creation mask, read without changing it (umask() cannot be read without
// setting it, which would race with other threads creating files).
mode_t Current_Umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

bool Write_All(int fd, std::string_view data, int& err) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool Safe_Write_File(const std::string& path, std::string_view data, std::string* error) {
  if (path.empty()) return Fail(error, ENOENT);
  std::string target = path;
  int err = 0;
  if (!Resolve_Links(target, err)) return Fail(error, err);

  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  // Only a regular file is ever replaced: a rename over a device or a folder would destroy it.
  if (exists && !S_ISREG(old.st_mode)) {
    if (error) *error = Kind_Text(old.st_mode);
    return false;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~Current_Umask());

  const std::string folder = Folder_Part(target);
  const std::string name = target.substr(folder.size());
  std::string temp = folder + Temporary_Prefix(name) + "XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(error, errno);
  // Held until the file is closed: a later save leaves a temporary alone while it is written.
  flock(fd, LOCK_EX | LOCK_NB);

  // Each step runs only while all before it succeeded; the first failure keeps its reason.
  bool ok = Write_All(fd, data, err);
  const auto step = [&](auto&& action) {
    if (ok && action() != 0) {
      ok = false;
      err = errno;
    }
  };
  step([&] { return fchmod(fd, mode); });
  if (ok && exists && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Keep the old owner where we may; when we may not, the new file stays ours.
    [[maybe_unused]] const int kept = fchown(fd, old.st_uid, old.st_gid);
  }
  step([&] { return fsync(fd); });
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  step([&] { return rename(temp.c_str(), target.c_str()); });
  if (!ok) {
    unlink(temp.c_str());
    return Fail(error, err);
  }
  // Make the rename itself durable.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    Remove_Stale_Temporaries(dir, name);
    close(dir);
  }
  return true;
}

bool Same_File(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool a_exists = stat(a.c_str(), &sa) == 0, b_exists = stat(b.c_str(), &sb) == 0;
  if (a_exists || b_exists) return a_exists && b_exists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

std::string Temporary_Prefix(const std::string& name) { return "." + name + ".saving-"; }

int Remove_Stale_Temporaries(int dir, const std::string& name) {
  const std::string prefix = Temporary_Prefix(name);
  const int fd = dup(dir);
  if (fd < 0) return 0;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  std::vector<std::string> candidates;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      candidates.push_back(entry);
  }
  closedir(d);
  int removed = 0;
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto older_than_a_second = [&now](const struct stat& st) {
    const long long age_ns = (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
    return age_ns >= 1000000000LL;
  };
  for (const std::string& entry : candidates) {
    // Ours, a plain file, a second old at least, and no save writing it (the writer holds its
    // lock until it has renamed the file into place or given up).
    const int t = openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (t < 0) continue;
    struct stat st {}, again {};
    const bool stale = fstat(t, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                       older_than_a_second(st) && flock(t, LOCK_EX | LOCK_NB) == 0 &&
                       fstatat(dir, entry.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                       again.st_dev == st.st_dev && again.st_ino == st.st_ino;
    if (stale && unlinkat(dir, entry.c_str(), 0) == 0) ++removed;
    close(t);
  }
  return removed;
}

std::string File_Error_Text(int err) {
  if (err == ELOOP)
    return Lang_Russian ? "символические ссылки образуют петлю" : "its symbolic links form a loop";
  if (Lang_Russian) {
    // The system's texts are English; ours for the errors files commonly meet.
    switch (err) {
      case EACCES:
      case EPERM: return "нет прав доступа";
      case EIO: return "ошибка ввода-вывода";
      case ENOSPC:
      case EDQUOT: return "нет места на диске";
      case EROFS: return "файловая система только для чтения";
      case ENAMETOOLONG: return "слишком длинное имя";
      default: break;
    }
  }
  return std::generic_category().message(err);
}

std::string Read_Failure_Text(const std::string& path, Read_Status status, const std::string& reason) {
  const bool ru = Lang_Russian != 0;
  if (status == Read_Status::Absent) return path + (ru ? "\r\nФайл не найден." : "\r\nFile not found.");
  return path + (ru ? "\r\nНевозможно прочитать файл: " : "\r\nCan't read file: ") + reason + ".";
}

Read_Status Read_Whole_File(const std::string& path, std::string& out, size_t limit,
                            std::string* error) {
  out.clear();
  // Opened without waiting: a pipe would otherwise hold the caller until a writer comes.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return Read_Status::Absent;
    if (error) *error = Errno_Text(err);
    return Read_Status::Failed;
  }
  // Only a regular file is read: a pipe or a terminal may never end, a device never be a file.
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) != 0) problem = Errno_Text(errno);
  else problem = Kind_Text(st.st_mode);
  if (!problem.empty()) {
    close(fd);
    if (error) *error = problem;
    return Read_Status::Failed;
  }
  Read_Status status = Read_Status::Ok;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Errno_Text(errno);
      status = Read_Status::Failed;
      break;
    }
    if (out.size() + static_cast<size_t>(n) > limit) {
      status = Read_Status::Too_Large;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (status != Read_Status::Ok) out.clear();
  return status;
}
