// TRegistry on Linux: HKEY_CURRENT_USER as a typed store file in the user's config folder,
// its Run key as XDG autostart entries.
// [X] HKEY_CURRENT_USER: OpenKey (create), Read/Write Integer, String, ExpandString,
//     DeleteValue, KeyExists, ValueExists, GetDataType; Access honoured
// [X] Run key -> ~/.config/autostart/<name>.desktop (strings only)
// [ ] other roots (OpenKey fails), binary values, key deletion, enumeration (not used)
#include "vcl/Registry.h"

#include <utility>

#include "vcl/posix/RegistryAutostart.h"
#include "vcl/posix/RegistryStore.h"

namespace vcl {
namespace {

using registry::LoadStatus;
using registry::Store;
using registry::ValueType;

// A config home that is not an absolute path (no HOME) names no place to keep anything.
bool HaveConfigHome() {
  std::string home = outside().ConfigHome();
  return !home.empty() && home[0] == '/';
}

}  // namespace

std::string RegistryStoreFile() {
  return outside().ConfigHome() + "/DravenKel/registry";
}

std::string AutostartDirectory() {
  return outside().ConfigHome() + "/autostart";
}

// A key created here is saved to the store file at once, before any value is written. The Run key
// skips the store and opens even without canCreate, since its folder is made on the first write.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  if (RootKey != HKEY_CURRENT_USER || !HaveConfigHome()) return false;
  std::string path = Resolve(key);
  if (!registry::IsAutostartKey(path)) {
    Store store;
    // The status of this load is handed to SaveStore with the changed store, as in every method
    // that writes.
    LoadStatus status = registry::LoadStore(RegistryStoreFile(), store);
    if (!store.HasKey(path)) {
      if (!canCreate) return false;
      store.AddKey(path);
      if (!registry::SaveStore(RegistryStoreFile(), store, status)) return false;
    }
  }
  // Reached only on success, so a failed open never gets as far as recording the new path.
  Opened(std::move(path));
  return true;
}

// Needs no open key and checks no access rights; unlike OpenKey it never adds a missing key.
bool TRegistry::KeyExists(const std::string& key) {
  if (RootKey != HKEY_CURRENT_USER || !HaveConfigHome()) return false;
  std::string path = Resolve(key);
  if (registry::IsAutostartKey(path)) return true;
  Store store;
  registry::LoadStore(RegistryStoreFile(), store);
  return store.HasKey(path);
}

// A closed key, missing query access and an absent value all give rdUnknown; nothing here calls
// Fail.
TRegDataType TRegistry::GetDataType(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) return rdUnknown;
  if (registry::IsAutostartKey(m_path))
    return registry::EntryPresent(AutostartDirectory(), name) ? rdString : rdUnknown;
  Store store;
  registry::LoadStore(RegistryStoreFile(), store);
  const registry::Key* key = store.FindKey(m_path);
  const registry::Value* value = key ? Store::FindValue(*key, name) : nullptr;
  if (!value) return rdUnknown;
  switch (value->type) {
    case ValueType::Dword:
      return rdInteger;
    case ValueType::Sz:
      return rdString;
    case ValueType::ExpandSz:
      return rdExpandString;
  }
  return rdUnknown;
}

// Each call loads the store afresh, so it sees what other instances have saved. The code relies on
// Fail not returning: a null value would be dereferenced right after it.
int TRegistry::ReadInteger(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) Fail("Failed to get data for", name);
  if (registry::IsAutostartKey(m_path)) {
    // Run entries hold only strings, so both paths fail; the check just picks the message. An
    // entry that exists but cannot be read counts as present.
    if (!registry::EntryPresent(AutostartDirectory(), name)) Fail("Failed to get data for", name);
    Fail("Invalid data type for", name);
  }
  Store store;
  registry::LoadStore(RegistryStoreFile(), store);
  const registry::Key* key = store.FindKey(m_path);
  const registry::Value* value = key ? Store::FindValue(*key, name) : nullptr;
  if (!value) Fail("Failed to get data for", name);
  if (value->type != ValueType::Dword) Fail("Invalid data type for", name);
  // Undoes the cast in WriteInteger: -1 is stored as 4294967295 and comes back as -1.
  return static_cast<int>(value->dword);
}

// A missing value gives an empty string, where ReadInteger fails. Text of type ExpandSz is
// returned as stored, without expansion.
std::string TRegistry::ReadString(const std::string& name) {
  if (!m_open || !(m_access & KEY_QUERY_VALUE)) Fail("Failed to get data for", name);
  if (registry::IsAutostartKey(m_path)) {
    std::string program;
    // The status can be ignored because ReadEntry clears the program first: a missing,
    // switched-off or unreadable entry reads as empty.
    registry::ReadEntry(AutostartDirectory(), name, program);
    return program;
  }
  Store store;
  registry::LoadStore(RegistryStoreFile(), store);
  const registry::Key* key = store.FindKey(m_path);
  const registry::Value* value = key ? Store::FindValue(*key, name) : nullptr;
  if (!value) return {};
  if (value->type == ValueType::Dword) Fail("Invalid data type for", name);
  return value->text;
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) Fail("Failed to set data for", name);
  if (registry::IsAutostartKey(m_path)) Fail("Failed to set data for", name);
  Store store;
  LoadStatus status = registry::LoadStore(RegistryStoreFile(), store);
  registry::Value v;
  v.name = name;
  v.type = ValueType::Dword;
  v.dword = static_cast<std::uint32_t>(value);
  // AddKey rather than FindKey, so the write still has a key to go to if it has left the store
  // file since OpenKey.
  Store::SetValue(store.AddKey(m_path), std::move(v));
  if (!registry::SaveStore(RegistryStoreFile(), store, status))
    Fail("Failed to set data for", name);
}

// The value type is chosen by expand for the store only; a Run entry has no such distinction and
// ignores it.
void TRegistry::WriteText(const std::string& name, const std::string& value, bool expand) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) Fail("Failed to set data for", name);
  if (registry::IsAutostartKey(m_path)) {
    // An empty value fails here, as do text that is not valid UTF-8 and a name containing a slash,
    // because no entry can be made from them.
    if (!registry::WriteEntry(AutostartDirectory(), name, value))
      Fail("Failed to set data for", name);
    return;
  }
  Store store;
  LoadStatus status = registry::LoadStore(RegistryStoreFile(), store);
  registry::Value v;
  v.name = name;
  v.type = expand ? ValueType::ExpandSz : ValueType::Sz;
  v.text = value;
  Store::SetValue(store.AddKey(m_path), std::move(v));
  if (!registry::SaveStore(RegistryStoreFile(), store, status))
    Fail("Failed to set data for", name);
}

// Reports every failure as false instead of calling Fail. A Run entry the desktop switched off
// also gives false and its file stays.
bool TRegistry::DeleteValue(const std::string& name) {
  if (!m_open || !(m_access & KEY_SET_VALUE)) return false;
  if (registry::IsAutostartKey(m_path)) return registry::DeleteEntry(AutostartDirectory(), name);
  Store store;
  LoadStatus status = registry::LoadStore(RegistryStoreFile(), store);
  registry::Key* key = store.FindKey(m_path);
  // Stricter than the write methods: a store that did not load cleanly is left alone, and nothing
  // is saved unless a value was removed.
  if (status != LoadStatus::Ok || !key || !Store::RemoveValue(*key, name)) return false;
  return registry::SaveStore(RegistryStoreFile(), store, status);
}

}  // namespace vcl
