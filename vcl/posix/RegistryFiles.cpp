// File primitives of the settings store and the autostart entries (POSIX).
// [X] bounded whole-file read   [X] atomic replace (temp, fsync, rename, folder fsync)
// [X] stale temporary files of killed writers removed at the next replace
// [X] mkdir -p                  [X] ASCII case-insensitive names, line splitting
#include "vcl/posix/RegistryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vcl::registry {
namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The length of mkostemp's random part.
constexpr std::size_t kTempSuffix = 6;

// Creates prefix + "XXXXXX" and locks it exclusively for as long as it is open. Retries
// when a cleaner removed the new file between its creation and the lock. -1 on failure.
int CreateLockedTemporary(const std::string& prefix, std::string& temp) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    temp = prefix + std::string(kTempSuffix, 'X');
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat mine {
    }, named{};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
  return -1;
}

// Removes the temporary files named prefix + six characters in `dir` that no writer holds:
// a writer locks its temporary file until it has renamed it, and a killed writer's lock
// ends with it.
void RemoveStaleTemporaries(const std::string& dir, const std::string& prefix) {
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kTempSuffix || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string file = dir + "/" + name;
    const int fd = OpenRetrying(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(file.c_str());
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::size_t limit, std::string& content) {
  content.clear();
  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
    return errno == EACCES || errno == EPERM ? ReadStatus::Denied : ReadStatus::Failed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > limit) {
    ::close(fd);
    return ReadStatus::Failed;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || content.size() + std::size_t(n) > limit) {
      ::close(fd);
      content.clear();
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    content.append(buf, std::size_t(n));
  }
  ::close(fd);
  return ReadStatus::Ok;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, mode_t mode) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  // A leading dot keeps launchers and readers from taking the half-written file for an entry.
  const std::string prefix = "." + path.substr(slash + 1) + ".";
  RemoveStaleTemporaries(dir, prefix);
  std::string temp;
  const int fd = CreateLockedTemporary(path.substr(0, slash + 1) + prefix, temp);
  if (fd < 0) return false;
  // The rename happens while the lock is held, so no other writer takes this file for stale.
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0 &&
            ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  ::close(fd);
  if (!ok) return false;
  // The rename itself reaches the disk with the folder; a folder that cannot be flushed
  // (some file systems refuse) still holds the new file.
  int dfd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool MakeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return false;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = dir.find_last_not_of('/');
  slash = slash == std::string::npos ? std::string::npos : dir.rfind('/', slash);
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash), mode))
    return false;
  if (::mkdir(dir.c_str(), mode) == 0) return true;
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end > i && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(i, stop - i));
    i = end + 1;
  }
  return lines;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace vcl::registry
