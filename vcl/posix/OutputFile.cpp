// Output files and the host name on Linux: mkstemp beside the target, fsync, rename, and the
// folder's fsync so the rename itself survives a power loss.
#include "vcl/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vcl {
namespace {

// The result is never empty and has no trailing slash except for the root: "a.txt" gives ".",
// "/a.txt" gives "/", "/x/a.txt" gives "/x".
std::string Folder(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseName(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool Fail(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
  return false;
}

// Writes all of `text`, retrying short writes and interruptions.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so without this the caller would report a stale one.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// The mask can be read only by setting it, so it is cleared and put back at once. With a mask of
// 022 a new file gets 0644.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A new temporary file in the folder of `fileName`; -1 with errno on failure.
int CreateTemporary(const std::string& fileName, std::string& path) {
  std::string name = BaseName(fileName);
  // The search starts at 1 so that a hidden file keeps its name: ".conf.txt" becomes ".conf", and
  // "report.txt" leads to ".report.tmp." plus six random characters.
  const std::size_t dot = name.find('.', 1);
  if (dot != std::string::npos) name.resize(dot);
  path = Folder(fileName) + "/." + name + ".tmp.XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  path.assign(buffer.data());
  return fd;
}

// Best effort: the rename has already happened, so a failure here is not reported.
void SyncFolder(const std::string& fileName) {
  const int fd = ::open(Folder(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, const std::string& content,
                         std::string* error) {
  std::string temporary;
  const int fd = CreateTemporary(fileName, temporary);
  if (fd < 0) return Fail(error, "cannot create a file in " + Folder(fileName), errno);
  struct stat existing;
  // mkostemp opens the file to its owner alone, so it takes the target's permission bits, or a new
  // file's, before the rename.
  const mode_t mode =
      ::stat(fileName.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  // Kept before close and unlink can change errno. A close error counts only if every step before
  // it succeeded.
  int code = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Fail(error, "cannot write " + fileName, code);
  }
  SyncFolder(fileName);
  return true;
}

bool AppendToFile(const std::string& fileName, const std::string& record, std::string* error) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(error, "cannot open " + fileName, errno);
  // The old end is the point to cut back to: if 25 bytes of a 40-byte record reach a 100-byte
  // file, it is truncated to 100 again.
  const off_t start = ::lseek(fd, 0, SEEK_END);
  bool ok = start >= 0 && WriteAll(fd, record) && ::fsync(fd) == 0;
  const int code = errno;
  if (!ok && start >= 0) {
    // Whole records only: what part of this one reached the file is cut off again.
    if (::ftruncate(fd, start) != 0) {
      ::close(fd);
      return Fail(error, "cannot write " + fileName + " (a cut-off record may remain)", code);
    }
  }
  ::close(fd);
  return ok || Fail(error, "cannot write " + fileName, code);
}

// Probes by creating and removing a real temporary file, the same first step WriteFileAtomically
// takes.
bool FolderWritable(const std::string& fileName, std::string* error) {
  std::string temporary;
  const int fd = CreateTemporary(fileName, temporary);
  if (fd < 0) return Fail(error, "cannot create a file in " + Folder(fileName), errno);
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

std::string HostName() {
  char name[256] = {};
  // The last byte is held back, so the name stays terminated even if cut.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace vcl
