#pragma once
// The registry as the program sees it: TRegistry opens a key under a root and reads, writes
// and deletes typed values in it. Keys and value names are case-insensitive (ASCII), and
// keep the case they were created with. Each operation goes to the backing store at once,
// so two TRegistry objects (or two processes) see each other's writes.
//
// On Linux only HKEY_CURRENT_USER exists:
//   - its keys and values live in a typed store file, RegistryStoreFile() (format in
//     vcl/posix/RegistryStore.h), replaced atomically at every change; a damaged or
//     unreadable store reads as having no values, and the next change replaces it with a
//     sound one (the old file is kept beside it as "registry.damaged");
//   - the key "Software\Microsoft\Windows\CurrentVersion\Run" is the user's XDG autostart
//     folder, AutostartDirectory(): its value "Name" is the entry "Name.desktop", and its
//     string is the full path of the program that entry starts (no quotes, no arguments).
// User-interface thread only.
#include <cstdint>
#include <string>

#include "vcl/SysUtils.h"

namespace vcl {

using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

// Access rights of a TRegistry. Reads need KEY_QUERY_VALUE, writes and deletes
// KEY_SET_VALUE.
enum : unsigned {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_ALL_ACCESS = 0xF003F,
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Raised by the reads and writes that fail (never by OpenKey or DeleteValue).
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

class TRegistry {
 public:
  TRegistry() = default;  // HKEY_CURRENT_USER, KEY_ALL_ACCESS
  explicit TRegistry(unsigned access) : Access(access) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Both take effect at the next OpenKey.
  HKEY RootKey = HKEY_CURRENT_USER;
  unsigned Access = KEY_ALL_ACCESS;

  // Opens `key` (backslash-separated; relative to the open key unless it starts with a
  // backslash), creating it and its parents when `canCreate`. Returns false when it does
  // not exist and cannot be created, or the root is not HKEY_CURRENT_USER. Never raises.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  // The open key's path without a leading backslash; empty when none is open.
  std::string CurrentPath() const { return m_open ? m_path : std::string(); }
  bool HasCurrentKey() const { return m_open; }

  // Whether a key exists (path as for OpenKey) / a value exists in the open key.
  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);
  // rdUnknown when the value (or the open key) is missing.
  TRegDataType GetDataType(const std::string& name);

  // Raises when no key is open, the value is missing, or it is not a 32-bit integer.
  int ReadInteger(const std::string& name);
  // Empty when the value is missing. Raises when no key is open or the value is neither a
  // string nor an expandable string.
  std::string ReadString(const std::string& name);
  // Replace or create the value; raise when no key is open, access forbids writing, or the
  // store cannot be written. Autostart entries hold strings only.
  void WriteInteger(const std::string& name, int value);
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  // True when the value existed and is gone. Never raises.
  bool DeleteValue(const std::string& name);

 private:
  void WriteText(const std::string& name, const std::string& value, bool expand);
  std::string Resolve(const std::string& key) const;
  // Makes the key at `path` (normalised) the open one, with Access as it stands now.
  void Opened(std::string path);
  // Throws ERegistryException "<what> '<name>'", as a failed read or write of value `name`.
  [[noreturn]] static void Fail(const std::string& what, const std::string& name);

  bool m_open = false;
  std::string m_path;     // normalised: components joined by single backslashes
  unsigned m_access = 0;  // Access when the key was opened
};

// Where HKEY_CURRENT_USER is stored: vcl::outside().ConfigHome() + "/DravenKel/registry".
std::string RegistryStoreFile();
// The user's autostart folder: vcl::outside().ConfigHome() + "/autostart".
std::string AutostartDirectory();

}  // namespace vcl
