#pragma once
// The typed store behind HKEY_CURRENT_USER: keys holding named REG_DWORD, REG_SZ and
// REG_EXPAND_SZ values, kept in one text file.
//
// File format (version 1), one record a line, each line ending in "\n":
//
//   DravenKelRegistry 1
//   key "Software\\Zemblux\\DravenKel"
//   dword "AutoShutdown" 1
//   sz "Greeting" "Hello, \"world\"\x0a"
//   expand_sz "Cache" "$HOME/cache"
//
//   - The first line is exactly "DravenKelRegistry 1".
//   - "key PATH" starts a key; the value records after it belong to it. PATH is the full
//     path below the root, components joined by one backslash. A key named twice is one key.
//     Parents of a key exist without a record of their own.
//   - "dword NAME N": a 32-bit integer, N in decimal from 0 to 4294967295 (the bits of a
//     negative int read back unchanged).
//   - "sz NAME TEXT", "expand_sz NAME TEXT": a string and an expandable string.
//   - Names and texts are in double quotes. Inside them "\\" is a backslash, "\"" a double
//     quote and "\xHH" (two hex digits) any byte; every other byte stands for itself except
//     the control bytes 0x00-0x1F and 0x7F, which must be written as "\xHH". So any byte
//     sequence survives, and the file stays one record a line.
//   - Tokens are separated by blanks (spaces or tabs). Blank lines and lines starting with
//     "#" are ignored; a line may end in CR LF. A second value of the same name in one key replaces
//     the first.
//   - Anything else makes the file damaged: a missing or other header, an unknown record,
//     a value before the first key, a bad quote or escape, a number out of range. A damaged
//     file is salvaged line by line: every sound record is read as above and every other
//     line is passed over; the values after a damaged "key" line are passed over too (their
//     key is unknown). A file over 16 MiB, or one that is no regular file, is damaged as a
//     whole and reads as a store with no keys and no values.
//
// Names compare case-insensitively in ASCII and keep the case they were first written with.
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/common/RegistryKeyPath.h"

namespace vcl::registry {

enum class ValueType { Dword, Sz, ExpandSz };

struct Value {
  std::string name;
  ValueType type = ValueType::Sz;
  std::uint32_t dword = 0;
  std::string text;
};

struct Key {
  std::string path;  // no leading or trailing backslash, no empty components
  std::vector<Value> values;
};

class Store {
 public:
  std::vector<Key> keys;  // in the order they were created

  // Whether `path` is a recorded key or the parent of one.
  bool HasKey(const std::string& path) const;
  Key* FindKey(const std::string& path);
  const Key* FindKey(const std::string& path) const;
  // The recorded key, added when missing.
  Key& AddKey(const std::string& path);
  static const Value* FindValue(const Key& key, const std::string& name);
  // Replaces the value of that name (keeping the name's stored case) or adds it.
  static void SetValue(Key& key, Value value);
  static bool RemoveValue(Key& key, const std::string& name);

  std::string Serialize() const;
  // Reads `text` into the store, keeping every sound record; false when the text is not a
  // sound store file (then some lines, or all, were passed over).
  bool Parse(const std::string& text);
};

// Largest store file that is read.
inline constexpr std::size_t kMaxStoreBytes = 16u << 20;

// Unreadable: the file exists but this user may not read it. That is no damage: it is
// left exactly as it is, and the store cannot be written while it lasts.
enum class LoadStatus { Missing, Ok, Damaged, Unreadable };

// How many generations of damaged files are kept: file + ".damaged" (the newest), then
// ".damaged.1", ... The oldest is dropped.
inline constexpr int kDamagedGenerations = 3;

// Reads the store at `file`: a missing file is an empty store; a damaged one keeps what
// can still be read (Damaged); one this user may not read is an empty store (Unreadable,
// said once on standard error).
LoadStatus LoadStore(const std::string& file, Store& store);
// Writes the whole store to `file` atomically, creating its folder. When the file that was
// loaded was damaged (`previous`), it is first kept as the newest damaged generation. False
// when the store could not be written, or must not be (Unreadable); the file is then as it
// was.
bool SaveStore(const std::string& file, const Store& store, LoadStatus previous);

}  // namespace vcl::registry
