#pragma once
// The Windows headers as this backend includes them, and UTF-8 <-> UTF-16 conversion.
// Include it after every vcl/ header: <windows.h> defines macros (MB_OK, CreateWindow,
// DrawText, HKEY_CURRENT_USER, THREAD_PRIORITY_*) that would rewrite the library's own names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// The library's own functions of these names (vcl::native::CreateWindow, DrawText) must keep
// them; this backend calls CreateWindowExW and DrawTextW by their full names.
#undef CreateWindow
#undef DrawText

namespace vcl::win32 {

// UTF-8 (the program's text) to UTF-16 (the Windows API's); invalid bytes become U+FFFD.
inline std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

inline std::string Narrow(const wchar_t* text, int length = -1) {
  if (!text || length == 0) return {};
  if (length < 0) length = int(wcslen(text));
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

inline std::string Narrow(const std::wstring& text) {
  return Narrow(text.c_str(), int(text.size()));
}

}  // namespace vcl::win32
