// File and date helpers of the run-time library on Windows.
// [X] ExtractFilePath (either slash), FileExists, DirectoryWritable (a probe file: Windows
//     access rights are not a mode), ForceDirectories
// [X] FileOpen, FileCreate, FileCreateNew, FileRead, FileWrite, FileSeek, FileTruncate,
//     FileClose with the wide file API (UTF-8 paths, so any character works) and real sharing
//     modes; GetLastOSError (GetLastError), SysErrorMessage (the system's message text)
// [X] DateTimeToStr in the user's short date and long time formats (GetDateFormatW and
//     GetTimeFormatW of the user's locale)
#include <cstdio>

#include "vcl/SysUtils.h"
#include "vcl/win32/Win32.h"

namespace vcl {
namespace {

// Handles travel as int: Windows keeps kernel handles within 32 bits, so that 32- and 64-bit
// programs can share them, and sign-extending gives the handle back.
int ToInt(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? -1 : int(reinterpret_cast<std::intptr_t>(h));
}
HANDLE ToHandle(int handle) {
  return reinterpret_cast<HANDLE>(std::intptr_t(handle));
}

// What other openers may do meanwhile. No sharing mode counts as exclusive.
bool ShareOf(unsigned sharing, DWORD& share) {
  switch (sharing) {
    case 0:
    case fmShareExclusive:
      share = 0;
      return true;
    case fmShareDenyWrite:
      share = FILE_SHARE_READ;
      return true;
    case fmShareDenyNone:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      return true;
    default:
      return false;
  }
}

int Open(const std::string& fileName, DWORD access, DWORD share, DWORD disposition) {
  if (fileName.empty()) return -1;
  HANDLE h = CreateFileW(win32::Widen(fileName).c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return ToInt(h);
}

}  // namespace

std::string ExtractFilePath(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

int FileOpen(const std::string& fileName, unsigned mode) {
  DWORD access;
  switch (mode & 0x0F) {
    case fmOpenRead:
      access = GENERIC_READ;
      break;
    case fmOpenWrite:
      access = GENERIC_WRITE;
      break;
    case fmOpenReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      return -1;
  }
  DWORD share;
  if (!ShareOf(mode & 0xF0, share)) return -1;
  return Open(fileName, access, share, OPEN_EXISTING);  // a folder cannot be opened this way
}

int FileCreate(const std::string& fileName) {
  // Exclusive: a file that another opener holds keeps its content (the call fails first).
  return Open(fileName, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
}

int FileCreateNew(const std::string& fileName) {
  return Open(fileName, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
}

int FileRead(int handle, void* buffer, int count) {
  if (handle < 0 || count < 0 || (count > 0 && buffer == nullptr)) return -1;
  DWORD n = 0;
  if (!ReadFile(ToHandle(handle), buffer, DWORD(count), &n, nullptr)) return -1;
  return int(n);
}

int FileWrite(int handle, const void* buffer, int count) {
  if (handle < 0 || count < 0 || (count > 0 && buffer == nullptr)) return -1;
  // Returns what was written before an error such as a full disk, or -1 when nothing was.
  const char* bytes = static_cast<const char*>(buffer);
  int done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!WriteFile(ToHandle(handle), bytes + done, DWORD(count - done), &n, nullptr) || n == 0)
      return done > 0 ? done : -1;
    done += int(n);
  }
  return done;
}

std::int64_t FileSeek(int handle, std::int64_t offset, int origin) {
  DWORD method;
  switch (origin) {
    case fsFromBeginning:
      method = FILE_BEGIN;
      break;
    case fsFromCurrent:
      method = FILE_CURRENT;
      break;
    case fsFromEnd:
      method = FILE_END;
      break;
    default:
      return -1;
  }
  if (handle < 0) return -1;
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(ToHandle(handle), distance, &position, method)) return -1;
  return position.QuadPart;
}

bool FileTruncate(int handle, std::int64_t size) {
  if (handle < 0 || size < 0) return false;
  LARGE_INTEGER here{}, target{};
  target.QuadPart = size;
  // SetEndOfFile cuts at the file pointer: move it there and back.
  if (!SetFilePointerEx(ToHandle(handle), LARGE_INTEGER{}, &here, FILE_CURRENT) ||
      !SetFilePointerEx(ToHandle(handle), target, nullptr, FILE_BEGIN))
    return false;
  const bool ok = SetEndOfFile(ToHandle(handle)) != FALSE;
  const DWORD error = GetLastError();
  SetFilePointerEx(ToHandle(handle), here, nullptr, FILE_BEGIN);
  SetLastError(error);
  return ok;
}

int GetLastOSError() {
  return int(GetLastError());
}

std::string SysErrorMessage(int code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n ? win32::Narrow(text, int(n)) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

void FileClose(int handle) {
  if (handle >= 0) CloseHandle(ToHandle(handle));
}

bool FileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  DWORD a = GetFileAttributesW(win32::Widen(fileName).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryWritable(const std::string& dir) {
  if (dir.empty()) return false;
  const std::wstring wide = win32::Widen(dir);
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Whether a file may be created there is only known by trying: a probe that deletes
  // itself when closed.
  std::wstring probe = wide;
  if (probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L"dravenkel-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  std::wstring path = win32::Widen(dir);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return false;
  DWORD a = GetFileAttributesW(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':' &&
      !ForceDirectories(win32::Narrow(path.substr(0, slash))))
    return false;
  // New folders inherit the parent's access rights (a user's own folder is private to them).
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DateTimeToStr(const TLocalTime& t) {
  SYSTEMTIME st{};
  st.wYear = WORD(t.Year);
  st.wMonth = WORD(t.Month);
  st.wDay = WORD(t.Day);
  st.wHour = WORD(t.Hour);
  st.wMinute = WORD(t.Minute);
  st.wSecond = WORD(t.Second);
  wchar_t date[128], time[128];
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128) == 0 ||
      GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128) == 0) {
    // A time the system cannot format (out of its range): the plain numbers.
    char plain[64];
    std::snprintf(plain, sizeof plain, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return plain;
  }
  std::string text = win32::Narrow(date);
  if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) text += ' ' + win32::Narrow(time);
  return text;
}

}  // namespace vcl
