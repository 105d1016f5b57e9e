// The typed store behind HKEY_CURRENT_USER: its model and its text file (format in the
// header).
// [X] keys, REG_DWORD, REG_SZ, REG_EXPAND_SZ    [X] any byte in names and texts
// [X] a damaged file salvaged line by line, kept as a backup (several generations) at the
//     next write
// [X] a file the user may not read left alone (said once on standard error), never replaced
#include "vcl/posix/RegistryStore.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "vcl/posix/RegistryFiles.h"

namespace vcl::registry {
namespace {

constexpr const char* kHeader = "DravenKelRegistry 1";
constexpr mode_t kStoreMode = 0600;  // the user's own settings
constexpr mode_t kFolderMode = 0700;

bool IsPrefixKey(const std::string& parent, const std::string& child) {
  return child.size() > parent.size() && child[parent.size()] == '\\' &&
         (parent.empty() ? false : SameName(parent, child.substr(0, parent.size())));
}

void AppendQuoted(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Reads the tokens of one line: bare words and quoted strings.
class LineReader {
 public:
  explicit LineReader(const std::string& line) : m_line(line) {}

  bool AtEnd() {
    SkipBlanks();
    return m_pos == m_line.size();
  }
  bool Word(std::string& out) {
    SkipBlanks();
    std::size_t start = m_pos;
    while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t' &&
           m_line[m_pos] != '"')
      ++m_pos;
    out.assign(m_line, start, m_pos - start);
    return !out.empty();
  }
  bool Quoted(std::string& out) {
    SkipBlanks();
    out.clear();
    if (m_pos >= m_line.size() || m_line[m_pos] != '"') return false;
    ++m_pos;
    while (m_pos < m_line.size()) {
      unsigned char c = static_cast<unsigned char>(m_line[m_pos++]);
      if (c == '"') return true;
      if (c < 0x20 || c == 0x7f) return false;
      if (c != '\\') {
        out += char(c);
        continue;
      }
      if (m_pos >= m_line.size()) return false;
      char e = m_line[m_pos++];
      if (e == '\\' || e == '"') {
        out += e;
      } else if (e == 'x' && m_pos + 2 <= m_line.size() && HexDigit(m_line[m_pos]) >= 0 &&
                 HexDigit(m_line[m_pos + 1]) >= 0) {
        out += char(HexDigit(m_line[m_pos]) * 16 + HexDigit(m_line[m_pos + 1]));
        m_pos += 2;
      } else {
        return false;
      }
    }
    return false;  // no closing quote
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  void SkipBlanks() {
    while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) ++m_pos;
  }
  const std::string& m_line;
  std::size_t m_pos = 0;
};

bool ParseDword(const std::string& word, std::uint32_t& out) {
  if (word.empty() || word.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + std::uint64_t(c - '0');
  }
  if (v > 0xffffffffu) return false;
  out = std::uint32_t(v);
  return true;
}

// file + ".damaged" for generation 0, file + ".damaged.N" for the older ones.
std::string DamagedName(const std::string& file, int generation) {
  return file + ".damaged" + (generation == 0 ? "" : "." + std::to_string(generation));
}

void SayUnreadable(const std::string& file, int error) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr,
               "Dravenkel: the settings store %s cannot be read (%s); it is left as it is, and "
               "settings are neither read from it nor saved.\n",
               file.c_str(), std::strerror(error));
}

}  // namespace

bool Store::HasKey(const std::string& path) const {
  if (path.empty()) return true;  // the root
  for (const Key& k : keys)
    if (SameName(k.path, path) || IsPrefixKey(path, k.path)) return true;
  return false;
}

Key* Store::FindKey(const std::string& path) {
  for (Key& k : keys)
    if (SameName(k.path, path)) return &k;
  return nullptr;
}

const Key* Store::FindKey(const std::string& path) const {
  return const_cast<Store*>(this)->FindKey(path);
}

Key& Store::AddKey(const std::string& path) {
  if (Key* k = FindKey(path)) return *k;
  keys.push_back(Key{path, {}});
  return keys.back();
}

const Value* Store::FindValue(const Key& key, const std::string& name) {
  for (const Value& v : key.values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

void Store::SetValue(Key& key, Value value) {
  for (Value& v : key.values) {
    if (SameName(v.name, value.name)) {
      value.name = v.name;
      v = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

bool Store::RemoveValue(Key& key, const std::string& name) {
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (SameName(it->name, name)) {
      key.values.erase(it);
      return true;
    }
  }
  return false;
}

std::string Store::Serialize() const {
  std::string out = kHeader;
  out += '\n';
  for (const Key& k : keys) {
    out += "key ";
    AppendQuoted(out, k.path);
    out += '\n';
    for (const Value& v : k.values) {
      switch (v.type) {
        case ValueType::Dword:
          out += "dword ";
          AppendQuoted(out, v.name);
          out += ' ' + std::to_string(v.dword);
          break;
        case ValueType::Sz:
        case ValueType::ExpandSz:
          out += v.type == ValueType::Sz ? "sz " : "expand_sz ";
          AppendQuoted(out, v.name);
          out += ' ';
          AppendQuoted(out, v.text);
          break;
      }
      out += '\n';
    }
  }
  return out;
}

bool Store::Parse(const std::string& text) {
  keys.clear();
  Key* current = nullptr;
  bool sound = true;
  bool first = true;
  // One record a line; a line that is no sound record is passed over.
  for (const std::string& line : SplitLines(text)) {
    if (first) {
      first = false;
      if (line == kHeader) continue;
      sound = false;  // and the line may still be a record
    }
    LineReader r(line);
    if (r.AtEnd() || line[line.find_first_not_of(" \t")] == '#') continue;
    std::string word, name;
    const bool named = r.Word(word) && r.Quoted(name);
    if (word == "key") {
      // A damaged key line leaves the values after it without a known key.
      current = named && r.AtEnd() ? &AddKey(NormalizeKeyPath(name)) : nullptr;
      if (!current) sound = false;
      continue;
    }
    Value v;
    v.name = name;
    bool ok = named && current != nullptr;
    if (ok && word == "dword") {
      std::string number;
      ok = r.Word(number) && ParseDword(number, v.dword);
      v.type = ValueType::Dword;
    } else if (ok && (word == "sz" || word == "expand_sz")) {
      ok = r.Quoted(v.text);
      v.type = word == "sz" ? ValueType::Sz : ValueType::ExpandSz;
    } else {
      ok = false;
    }
    if (ok && r.AtEnd())
      SetValue(*current, std::move(v));
    else
      sound = false;
  }
  return sound && !first;
}

LoadStatus LoadStore(const std::string& file, Store& store) {
  store.keys.clear();
  std::string text;
  const ReadStatus read = ReadWholeFile(file, kMaxStoreBytes, text);
  const int error = errno;
  switch (read) {
    case ReadStatus::Missing:
      return LoadStatus::Missing;
    case ReadStatus::Denied:
      SayUnreadable(file, error);
      return LoadStatus::Unreadable;
    case ReadStatus::Failed:
      return LoadStatus::Damaged;
    case ReadStatus::Ok:
      break;
  }
  return store.Parse(text) ? LoadStatus::Ok : LoadStatus::Damaged;
}

bool SaveStore(const std::string& file, const Store& store, LoadStatus previous) {
  if (previous == LoadStatus::Unreadable) return false;
  std::size_t slash = file.rfind('/');
  if (slash == std::string::npos || !MakeDirectories(file.substr(0, slash), kFolderMode))
    return false;
  if (previous != LoadStatus::Damaged)
    return ReplaceFileAtomically(file, store.Serialize(), kStoreMode);
  // Keep the damaged file as the newest backup generation. A second name for it leaves the
  // file itself in place until the new content replaces it in one step; where a second name
  // cannot be made (a folder in its place, a file system without links) it is moved aside.
  const std::string aside = DamagedName(file, 0);
  for (int g = kDamagedGenerations - 1; g > 0; --g)
    std::rename(DamagedName(file, g - 1).c_str(), DamagedName(file, g).c_str());
  ::unlink(aside.c_str());
  const bool moved =
      ::link(file.c_str(), aside.c_str()) != 0 && std::rename(file.c_str(), aside.c_str()) == 0;
  if (ReplaceFileAtomically(file, store.Serialize(), kStoreMode)) return true;
  if (moved) std::rename(aside.c_str(), file.c_str());
  return false;
}

}  // namespace vcl::registry
