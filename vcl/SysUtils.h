#pragma once
// Run-time helpers of the component library: the exception class, number and date texts,
// and the file helpers (handles are small non-negative integers; -1 means failure).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "vcl/Outside.h"

namespace vcl {

// The library's exception class. Message is what the standard error box shows.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// Plain decimal, a leading minus only for negative values.
inline std::string IntToStr(long long value) {
  return std::to_string(value);
}

// The directory part of a path, up to and including its last '/' (empty when none).
std::string ExtractFilePath(const std::string& fileName);

// Opening modes of FileOpen: one access mode or'ed with one sharing mode.
enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,  // no other opener may read or write meanwhile
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
};
enum : int { fsFromBeginning = 0, fsFromCurrent = 1, fsFromEnd = 2 };

// Opens an existing file. Returns -1 when it does not exist or cannot be opened as asked,
// including when another opener holds it with exclusive sharing.
int FileOpen(const std::string& fileName, unsigned mode);
// Creates a file, or empties an existing one, for reading and writing. -1 on failure.
int FileCreate(const std::string& fileName);
// Creates the file only when no file of that name exists yet (never empties one). -1 when
// it exists or cannot be created.
int FileCreateNew(const std::string& fileName);
// Bytes read or written, or -1.
int FileRead(int handle, void* buffer, int count);
int FileWrite(int handle, const void* buffer, int count);
// New position, or -1.
std::int64_t FileSeek(int handle, std::int64_t offset, int origin);
// Cuts the file (open for writing) back, or extends it, to `size` bytes. False on failure.
bool FileTruncate(int handle, std::int64_t size);
void FileClose(int handle);
bool FileExists(const std::string& fileName);
// True when `dir` is a folder in which this process may create files.
bool DirectoryWritable(const std::string& dir);
// Creates `dir` and the missing folders above it (new folders private to the user). True
// when it exists as a folder afterwards.
bool ForceDirectories(const std::string& dir);

// The error code of the last file or system call that failed on this thread, and its text.
int GetLastOSError();
std::string SysErrorMessage(int code);

// The user's short date form, a blank and the long time form; the blank and the time are
// left out when hours, minutes and seconds are all zero. Uses the process's LC_TIME locale.
std::string DateTimeToStr(const TLocalTime& t);

}  // namespace vcl
