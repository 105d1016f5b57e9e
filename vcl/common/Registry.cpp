// What TRegistry does the same on every platform: key paths, the open key's state (set once
// the platform's OpenKey has found or made the key, cleared by CloseKey), and the members that
// rest on the platform's own. The platform's files (vcl/posix/Registry.cpp,
// vcl/win32/Registry.cpp) keep the values.
#include "vcl/Registry.h"

#include <utility>

#include "vcl/common/RegistryKeyPath.h"

namespace vcl {

std::string registry::NormalizeKeyPath(const std::string& path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('\\', i);
    if (end == std::string::npos) end = path.size();
    if (end > i) {
      if (!out.empty()) out += '\\';
      out.append(path, i, end - i);
    }
    i = end + 1;
  }
  return out;
}

std::string TRegistry::Resolve(const std::string& key) const {
  if (m_open && (key.empty() || key[0] != '\\'))
    return registry::NormalizeKeyPath(m_path + "\\" + key);
  return registry::NormalizeKeyPath(key);
}

void TRegistry::Opened(std::string path) {
  m_open = true;
  m_path = std::move(path);
  m_access = Access;
}

void TRegistry::Fail(const std::string& what, const std::string& name) {
  throw ERegistryException(what + " '" + name + "'");
}

void TRegistry::CloseKey() {
  m_open = false;
  m_path.clear();
  m_access = 0;
}

bool TRegistry::ValueExists(const std::string& name) {
  return GetDataType(name) != rdUnknown;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteText(name, value, false);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteText(name, value, true);
}

}  // namespace vcl
