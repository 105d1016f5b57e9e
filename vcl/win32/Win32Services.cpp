// Desktop services of the seam on Windows: sound, the shutdown request, web addresses, and
// reading the screen.
// [X] MessageBeep: the system sound of its type
// [X] RequestShutdown: the shutdown privilege enabled in the process's token, then
//     InitiateSystemShutdownA (message, no delay, no forced close, no restart); no result
//     examined, as a refused privilege is silent
// [X] OpenUrl: ShellExecuteA "open" (the default browser)
// [X] CaptureScreen: GetDC(0), BitBlt SRCCOPY (no CAPTUREBLT), ReleaseDC. Windows leaves
//     layered windows such as ours out of such a copy, so `own` needs no work; only pixels on
//     the screen are written
#include <algorithm>

#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Outside.h"

namespace vcl {

void Win32Outside::MessageBeep(unsigned type) {
  ::MessageBeep(type);
}

void Win32Outside::RequestShutdown(const std::string& message) {
  win32::RequestSystemShutdown(message);
}

void win32::RequestSystemShutdown(const std::string& message) {
  HANDLE token = nullptr;
  TOKEN_PRIVILEGES privileges{};
  OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
  LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
  InitiateSystemShutdownA(nullptr, const_cast<char*>(message.c_str()), 0, FALSE, FALSE);
}

void Win32Outside::OpenUrl(const std::string& url) {
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool Win32Outside::CaptureScreen(std::uintptr_t, int x, int y, int w, int h, std::uint8_t* dest,
                                 std::ptrdiff_t stride) {
  if (w <= 0 || h <= 0 || !dest) return false;
  // Only the part that lies on the (virtual) screen is read and written.
  const int sx = GetSystemMetrics(SM_XVIRTUALSCREEN), sy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int left = std::max(x, sx), top = std::max(y, sy);
  const int right = std::min(x + w, sx + GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const int bottom = std::min(y + h, sy + GetSystemMetrics(SM_CYVIRTUALSCREEN));
  if (right <= left || bottom <= top) return true;
  const int cw = right - left, ch = bottom - top;

  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = win32::TopDownBitmapInfo(cw, ch, 24);
  void* bits = nullptr;
  HBITMAP section =
      memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = false;
  if (section) {
    HGDIOBJ old = SelectObject(memory, section);
    ok = BitBlt(memory, 0, 0, cw, ch, screen, left, top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(memory, old);
    if (ok) {
      const std::ptrdiff_t sectionStride = (std::ptrdiff_t(cw) * 3 + 3) & ~std::ptrdiff_t(3);
      const auto* src = static_cast<const std::uint8_t*>(bits);
      for (int row = 0; row < ch; ++row)
        std::copy_n(src + row * sectionStride, std::size_t(cw) * 3,
                    dest + (top - y + row) * stride + std::ptrdiff_t(left - x) * 3);
    }
    DeleteObject(section);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace vcl
