// TRegistry on Windows: the real registry, HKEY_CURRENT_USER.
// [X] OpenKey (create), Read/Write Integer, String, ExpandString, DeleteValue, KeyExists,
//     ValueExists, GetDataType; Access honoured; names and data as UTF-16 in the registry
// [X] the Run key's values hold a program path: written in double quotes (Windows splits an
//     unquoted path at its first blank), read back without them
// [ ] other roots (OpenKey fails, as on Linux), binary values, key deletion, enumeration
#include "vcl/Registry.h"

#include <utility>
#include <vector>

#include "vcl/win32/Win32.h"

// The library's HKEY_CURRENT_USER (vcl/Registry.h) names the root TRegistry opens; the
// system's own handle of it is kCurrentUser.
#undef HKEY_CURRENT_USER

namespace vcl {
namespace {

const ::HKEY kCurrentUser = reinterpret_cast<::HKEY>(ULONG_PTR(LONG(0x80000001)));

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool IsRunKey(const std::string& path) {
  return CompareStringOrdinal(win32::Widen(path).c_str(), -1, win32::Widen(kRunKey).c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}

// An open key of HKEY_CURRENT_USER, closed with the object.
class Key {
 public:
  Key(const std::string& path, REGSAM access, bool create) {
    const std::wstring wide = win32::Widen(path);
    if (create)
      m_ok = RegCreateKeyExW(kCurrentUser, wide.c_str(), 0, nullptr, 0, access, nullptr, &m_key,
                             nullptr) == ERROR_SUCCESS;
    else
      m_ok = RegOpenKeyExW(kCurrentUser, wide.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
  }
  ~Key() {
    if (m_ok) RegCloseKey(m_key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return m_ok; }
  ::HKEY get() const { return m_key; }

 private:
  ::HKEY m_key = nullptr;
  bool m_ok = false;
};

// The type and bytes of a value; false when it (or the key) is missing.
bool Query(const std::string& path, const std::string& name, DWORD& type, std::vector<BYTE>& data) {
  Key key(path, KEY_QUERY_VALUE, false);
  if (!key) return false;
  const std::wstring wide = win32::Widen(name);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = DWORD(data.size());
    LONG r = RegQueryValueExW(key.get(), wide.c_str(), nullptr, &type,
                              data.empty() ? nullptr : data.data(), &size);
    if (r == ERROR_SUCCESS && (!data.empty() || size == 0)) {
      data.resize(size);
      return true;
    }
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return false;
    data.resize(size + 2);  // the value may grow between the calls
  }
  return false;
}

// A string value's text: UTF-16 up to its first terminator, as UTF-8.
std::string TextOf(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / 2, L'\0');
  if (!text.empty()) CopyMemory(text.data(), data.data(), text.size() * 2);
  std::size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return win32::Narrow(text);
}

bool Set(const std::string& path, const std::string& name, DWORD type, const void* data,
         DWORD size) {
  Key key(path, KEY_SET_VALUE, true);
  return key && RegSetValueExW(key.get(), win32::Widen(name).c_str(), 0, type,
                               static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

}  // namespace

// The settings live in the registry itself: no file or folder stands for them.
std::string RegistryStoreFile() {
  return {};
}
std::string AutostartDirectory() {
  return {};
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = Resolve(key);
  if (path.empty()) return false;
  Key opened(path, KEY_QUERY_VALUE, canCreate);
  if (!opened) return false;
  Opened(std::move(path));
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = Resolve(key);
  return !path.empty() && bool(Key(path, KEY_QUERY_VALUE, false));
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) return rdUnknown;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(m_path, name, type, data)) return rdUnknown;
  switch (type) {
    case REG_DWORD:
      return rdInteger;
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    default:
      return rdBinary;
  }
}

int TRegistry::ReadInteger(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) Fail("Failed to get data for", name);
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(m_path, name, type, data)) Fail("Failed to get data for", name);
  if (type != REG_DWORD || data.size() != 4) Fail("Invalid data type for", name);
  DWORD value;
  CopyMemory(&value, data.data(), 4);
  return static_cast<int>(value);
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) Fail("Failed to get data for", name);
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(m_path, name, type, data)) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) Fail("Invalid data type for", name);
  std::string text = TextOf(data);
  if (IsRunKey(m_path) && text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) Fail("Failed to set data for", name);
  DWORD dword = static_cast<DWORD>(value);
  if (!Set(m_path, name, REG_DWORD, &dword, sizeof dword)) Fail("Failed to set data for", name);
}

void TRegistry::WriteText(const std::string& name, const std::string& value, bool expand) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) Fail("Failed to set data for", name);
  std::string text = value;
  if (IsRunKey(m_path) && !(text.size() >= 2 && text.front() == '"' && text.back() == '"'))
    text = '"' + text + '"';
  const std::wstring wide = win32::Widen(text);
  if (!Set(m_path, name, expand ? REG_EXPAND_SZ : REG_SZ, wide.c_str(),
           DWORD((wide.size() + 1) * sizeof(wchar_t))))
    Fail("Failed to set data for", name);
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) return false;
  Key key(m_path, KEY_SET_VALUE, false);
  return key && RegDeleteValueW(key.get(), win32::Widen(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace vcl
