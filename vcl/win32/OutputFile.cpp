// Output files and the host name on Windows: a temporary file beside the target written
// through, then MoveFileExW with replace and write-through; the wide file API throughout.
#include "vcl/OutputFile.h"

#include <algorithm>

#include "vcl/SysUtils.h"
#include "vcl/win32/Win32.h"

namespace vcl {
namespace {

// "logs/out.txt" gives "logs", a bare "out.txt" gives ".", and "/out.txt" keeps its slash.
std::string Folder(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? "." : fileName.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Returns false so that callers can return its result directly. The code is a parameter because
// cleanup calls may replace the thread's last error.
bool Fail(std::string* error, const std::string& what, DWORD code) {
  if (error) *error = what + ": " + SysErrorMessage(int(code));
  return false;
}

bool WriteAll(HANDLE h, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so larger texts go out in pieces of at most 1 GiB.
    const DWORD chunk = DWORD(std::min<std::size_t>(text.size() - done, 1u << 30));
    if (!WriteFile(h, text.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      // A successful call that wrote nothing sets no error of its own, and callers read
      // GetLastError after a failure.
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += written;
  }
  return true;
}

// A new temporary file in the folder of `fileName`, with a name no other run uses at once.
HANDLE CreateTemporary(const std::string& fileName, std::wstring& path) {
  std::string name = BaseName(fileName);
  // The search starts at 1 to keep a leading dot: "report.txt" becomes "report", ".profile.txt"
  // becomes ".profile".
  const std::size_t dot = name.find('.', 1);
  if (dot != std::string::npos) name.resize(dot);
  for (unsigned attempt = 0;; ++attempt) {
    path = win32::Widen(Folder(fileName) + "\\." + name + ".tmp." +
                        std::to_string(GetCurrentProcessId()) + "." + std::to_string(attempt));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name collision is retried, up to suffix 100; any other failure goes straight back
    // with its error code still set.
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
      return h;
  }
}

}  // namespace

// The target keeps its old content until the final move; on failure the temporary file is deleted
// and the target is left as it was.
bool WriteFileAtomically(const std::string& fileName, const std::string& content,
                         std::string* error) {
  std::wstring temporary;
  HANDLE h = CreateTemporary(fileName, temporary);
  if (h == INVALID_HANDLE_VALUE)
    return Fail(error, "cannot create a file in " + Folder(fileName), GetLastError());
  // Flushed before the move, so the new name does not point at data still in the cache.
  bool ok = WriteAll(h, content) && FlushFileBuffers(h);
  DWORD code = GetLastError();
  // The handle was opened without sharing, so the file cannot be renamed until it is closed.
  CloseHandle(h);
  if (ok && !MoveFileExW(temporary.c_str(), win32::Widen(fileName).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    code = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    return Fail(error, "cannot write " + fileName, code);
  }
  return true;
}

bool AppendToFile(const std::string& fileName, const std::string& record, std::string* error) {
  // Creates the file if missing. Readers may open it meanwhile, but a second writer is refused.
  HANDLE h = CreateFileW(win32::Widen(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(error, "cannot open " + fileName, GetLastError());
  LARGE_INTEGER start{}, zero{};
  bool ok =
      SetFilePointerEx(h, zero, &start, FILE_END) && WriteAll(h, record) && FlushFileBuffers(h);
  // Saved before the rollback below can overwrite it.
  const DWORD code = GetLastError();
  if (!ok) {
    // Whole records only: what part of this one reached the file is cut off again.
    SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
    // If 40 bytes of a record reached a 500-byte file, this cuts it back to 500.
    SetEndOfFile(h);
  }
  CloseHandle(h);
  return ok || Fail(error, "cannot write " + fileName, code);
}

// Tests by creating and deleting the same kind of temporary file that WriteFileAtomically needs;
// the named file itself is not touched.
bool FolderWritable(const std::string& fileName, std::string* error) {
  std::wstring temporary;
  HANDLE h = CreateTemporary(fileName, temporary);
  if (h == INVALID_HANDLE_VALUE)
    return Fail(error, "cannot create a file in " + Folder(fileName), GetLastError());
  CloseHandle(h);
  DeleteFileW(temporary.c_str());
  return true;
}

std::string HostName() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
  // On success size has changed from the buffer's capacity to the name's length without its
  // terminator.
  return win32::Narrow(name, int(size));
}

}  // namespace vcl
