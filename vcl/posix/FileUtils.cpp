// File and date helpers of the run-time library on POSIX.
// [X] ExtractFilePath, FileExists, DirectoryWritable, ForceDirectories
// [X] FileOpen, FileCreate, FileCreateNew, FileRead, FileWrite, FileSeek, FileTruncate,
//     FileClose; GetLastOSError, SysErrorMessage (errno)
//     (sharing modes as advisory flock locks: exclusive / shared / none)
// [X] DateTimeToStr in the user's LC_TIME locale
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/posix/RegistryFiles.h"

namespace vcl {
namespace {

// Files this library creates: readable by everyone, writable by the owner (umask applies).
constexpr mode_t kNewFileMode = 0644;

// Takes the lock that a sharing mode asks for. Exclusive sharing (and no sharing mode at all,
// which the platform treats as exclusive) excludes every other locking opener; deny-write
// shares with readers; deny-none takes no lock. Returns false when another opener's lock
// is in the way.
bool LockForSharing(int fd, unsigned sharing) {
  int operation;
  switch (sharing) {
    case 0:
    case fmShareExclusive:
      operation = LOCK_EX;
      break;
    case fmShareDenyWrite:
      operation = LOCK_SH;
      break;
    case fmShareDenyNone:
      return true;
    default:
      return false;
  }
  int r;
  do r = flock(fd, operation | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsDirectory(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ExtractFilePath(const std::string& fileName) {
  std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

int FileOpen(const std::string& fileName, unsigned mode) {
  int flags;
  switch (mode & 0x0F) {
    case fmOpenRead:
      flags = O_RDONLY;
      break;
    case fmOpenWrite:
      flags = O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      return -1;
  }
  int fd = OpenRetrying(fileName.c_str(), flags);
  if (fd < 0) return -1;
  if (IsDirectory(fd) || !LockForSharing(fd, mode & 0xF0)) {
    const int why = IsDirectory(fd) ? EISDIR : errno;  // GetLastOSError tells which
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

int FileCreate(const std::string& fileName) {
  // Lock before emptying, so a file held exclusively by another opener keeps its content.
  int fd = OpenRetrying(fileName.c_str(), O_RDWR | O_CREAT, kNewFileMode);
  if (fd < 0) return -1;
  if (!LockForSharing(fd, fmShareExclusive) || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int FileCreateNew(const std::string& fileName) {
  int fd = OpenRetrying(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
  if (fd < 0) return -1;
  if (!LockForSharing(fd, fmShareExclusive)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int FileRead(int handle, void* buffer, int count) {
  if (handle < 0 || count < 0 || (count > 0 && buffer == nullptr)) return -1;
  ssize_t n;
  do n = ::read(handle, buffer, std::size_t(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : int(n);
}

int FileWrite(int handle, const void* buffer, int count) {
  if (handle < 0 || count < 0 || (count > 0 && buffer == nullptr)) return -1;
  // Keeps writing after a short write (a signal, a pipe); returns what was written before an
  // error such as a full disk, or -1 when nothing was.
  const char* bytes = static_cast<const char*>(buffer);
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? done : -1;
    done += int(n);
  }
  return done;
}

std::int64_t FileSeek(int handle, std::int64_t offset, int origin) {
  int whence;
  switch (origin) {
    case fsFromBeginning:
      whence = SEEK_SET;
      break;
    case fsFromCurrent:
      whence = SEEK_CUR;
      break;
    case fsFromEnd:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  if (handle < 0) return -1;
  off_t r = ::lseek(handle, off_t(offset), whence);
  return r < 0 ? -1 : std::int64_t(r);
}

bool FileTruncate(int handle, std::int64_t size) {
  if (handle < 0 || size < 0) return false;
  int r;
  do r = ::ftruncate(handle, off_t(size));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

int GetLastOSError() {
  return errno;
}

std::string SysErrorMessage(int code) {
  return std::strerror(code);
}

void FileClose(int handle) {
  if (handle >= 0) ::close(handle);  // not retried on EINTR: the descriptor is gone either way
}

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryWritable(const std::string& dir) {
  struct stat st {};
  return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool ForceDirectories(const std::string& dir) {
  return registry::MakeDirectories(dir, 0700);
}

namespace {

// strftime into a string, growing the buffer for long locale texts.
std::string FormatTime(const char* format, const std::tm& tm, locale_t loc) {
  if (format == nullptr || *format == '\0') return {};
  std::vector<char> buf(128);
  while (buf.size() <= 4096) {
    std::size_t n = loc ? strftime_l(buf.data(), buf.size(), format, &tm, loc)
                        : std::strftime(buf.data(), buf.size(), format, &tm);
    if (n > 0) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
  return {};
}

}  // namespace

std::string DateTimeToStr(const TLocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  // Weekday and day of the year, for formats that name them; from the date alone.
  std::tm day = tm;
  if (timegm(&day) != -1) {
    tm.tm_wday = day.tm_wday;
    tm.tm_yday = day.tm_yday;
  }
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  tm.tm_isdst = -1;

  // The user's time locale from the environment (LC_ALL, LC_TIME, LANG); the C formats where
  // it names no installed locale.
  locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(0));
  if (loc == locale_t(0)) loc = newlocale(LC_TIME_MASK, "C", locale_t(0));
  const char* dateFormat = loc ? nl_langinfo_l(D_FMT, loc) : "%m/%d/%y";
  const char* timeFormat = loc ? nl_langinfo_l(T_FMT, loc) : "%H:%M:%S";

  std::string text = FormatTime(dateFormat, tm, loc);
  if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) text += ' ' + FormatTime(timeFormat, tm, loc);
  if (loc) freelocale(loc);
  return text;
}

}  // namespace vcl
