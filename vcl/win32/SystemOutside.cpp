// Non-graphical Outside on Windows: the system's clock, processors and paths; no desktop.
// [X] Now (GetLocalTime), ProcessorCount (the process's affinity mask), ExeName
//     (GetModuleFileNameW, any length, as UTF-8), ConfigHome (%APPDATA%), StateHome
//     (%LOCALAPPDATA%: the log's place when the program's folder cannot be written)
// [ ] dialogs, sound, shutdown, URL, screen, notification area: written to stderr or
//     refused, as on every platform (vcl/common/SystemOutsideNoDesktop.cpp; Win32Outside
//     does them)
#include "vcl/common/SystemOutside.h"

#include <bit>
#include <vector>

#include "vcl/win32/Win32.h"

namespace vcl {

TLocalTime SystemOutside::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

unsigned SystemOutside::ProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return unsigned(std::popcount(std::uintptr_t(process)));
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? unsigned(info.dwNumberOfProcessors) : 1u;
}

std::string SystemOutside::ExeName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return win32::Narrow(buffer.data(), int(n));
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

std::string SystemOutside::ConfigHome() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  return appData ? win32::Narrow(appData) : std::string();
}

std::string SystemOutside::StateHome() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  return local ? win32::Narrow(local) : std::string();
}

}  // namespace vcl
