// The Run key as XDG autostart entries (Desktop Entry files).
// [X] Exec quoting and string escapes    [X] reading back our own and foreign entries
// [X] atomic write, case-insensitive names, delete
// [X] entries the desktop switched off (Hidden=true, X-GNOME-Autostart-enabled=false) read
//     as absent
// [ ] OnlyShowIn= of foreign entries (ignored: the path is all the key holds)
#include "vcl/posix/RegistryAutostart.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vcl::registry {
namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kSuffix = ".desktop";
constexpr std::size_t kMaxEntryBytes = 1u << 20;
constexpr mode_t kEntryMode = 0644;
constexpr mode_t kFolderMode = 0700;

bool ValidEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.size() + 8 <= 255;
}

// UTF-8 without overlong forms, surrogates or code points past U+10FFFF, and without control
// characters other than tab, line feed and carriage return (which have escapes).
bool RepresentableText(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
      ++i;
      continue;
    }
    int extra;
    std::uint32_t cp;
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + std::size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + std::size_t(k)]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)))
      return false;
    i += std::size_t(extra) + 1;
  }
  return true;
}

// Undoes the general string escapes; an unknown escape stays as it stands.
std::string UnescapeDesktopString(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += e;
    }
  }
  return out;
}

// The value of key `wanted` in group [Desktop Entry], as it stands in the file.
bool FindEntryKey(const std::string& text, const std::string& wanted, std::string& value) {
  bool inGroup = false;
  for (const std::string& line : SplitLines(text)) {
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup || line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::size_t keyEnd = line.find_last_not_of(" \t", eq == 0 ? 0 : eq - 1);
    if (eq == 0 || keyEnd == std::string::npos || line.compare(0, keyEnd + 1, wanted) != 0 ||
        keyEnd + 1 != wanted.size())
      continue;
    std::size_t start = line.find_first_not_of(" \t", eq + 1);
    value = start == std::string::npos ? std::string() : line.substr(start);
    return true;
  }
  return false;
}

// A boolean key of [Desktop Entry] that is present and reads as `wanted` ("true" or
// "false"; "1" and "0" as older desktops wrote them).
bool EntryFlagIs(const std::string& text, const std::string& key, bool wanted) {
  std::string value;
  if (!FindEntryKey(text, key, value)) return false;
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return wanted ? (value == "true" || value == "1") : (value == "false" || value == "0");
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsAutostartKey(const std::string& path) {
  return SameName(path, kRunKey);
}

std::string QuoteExecArgument(const std::string& program) {
  std::string out = "\"";
  for (char c : program) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string EscapeDesktopString(const std::string& text) {
  std::string out;
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        // Blanks at either end would be taken for padding around the value.
        out += (first == std::string::npos || i < first || i > last) ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string DesktopEntryText(const std::string& program) {
  if (program.empty() || !RepresentableText(program)) return {};
  std::string name = BaseName(program);
  if (name.empty()) name = program;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         EscapeDesktopString(name) +
         "\n"
         "Exec=" +
         EscapeDesktopString(QuoteExecArgument(program)) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string ProgramOfDesktopEntry(const std::string& fileText) {
  std::string raw;
  if (!FindEntryKey(fileText, "Exec", raw)) return {};
  std::string exec = UnescapeDesktopString(raw);
  std::size_t i = exec.find_first_not_of(' ');
  if (i == std::string::npos) return {};

  std::string arg;
  bool sound = true;
  if (exec[i] == '"') {
    bool closed = false;
    for (++i; i < exec.size(); ++i) {
      char c = exec[i];
      if (c == '"') {
        closed = true;
        ++i;
        break;
      }
      if (c == '\\' && i + 1 < exec.size()) {
        char e = exec[i + 1];
        if (e == '"' || e == '`' || e == '$' || e == '\\') {
          arg += e;
          ++i;
          continue;
        }
      }
      arg += c;
    }
    sound = closed && (i == exec.size() || exec[i] == ' ');
  } else {
    std::size_t end = exec.find(' ', i);
    arg = exec.substr(i, end == std::string::npos ? std::string::npos : end - i);
  }
  if (!sound) {
    std::size_t start = raw.find_first_not_of(' ');
    std::size_t end = raw.find_first_of(" \t", start);
    return raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  // Field codes are expanded after unquoting: "%%" is a literal percent sign.
  std::string program;
  for (std::size_t k = 0; k < arg.size(); ++k) {
    program += arg[k];
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
  }
  return program;
}

bool EntrySwitchedOff(const std::string& fileText) {
  return EntryFlagIs(fileText, "Hidden", true) ||
         EntryFlagIs(fileText, "X-GNOME-Autostart-enabled", false);
}

std::string FindEntryFile(const std::string& dir, const std::string& name) {
  if (!ValidEntryName(name)) return {};
  const std::string fileName = name + kSuffix;
  if (access((dir + "/" + fileName).c_str(), F_OK) == 0) return dir + "/" + fileName;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (SameName(e->d_name, fileName)) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

ReadStatus ReadEntry(const std::string& dir, const std::string& name, std::string& program) {
  program.clear();
  std::string file = FindEntryFile(dir, name);
  if (file.empty()) return ReadStatus::Missing;
  std::string text;
  ReadStatus status = ReadWholeFile(file, kMaxEntryBytes, text);
  if (status != ReadStatus::Ok) return status;
  if (EntrySwitchedOff(text)) return ReadStatus::Missing;
  program = ProgramOfDesktopEntry(text);
  return status;
}

bool EntryPresent(const std::string& dir, const std::string& name) {
  std::string program;
  return ReadEntry(dir, name, program) != ReadStatus::Missing;
}

bool WriteEntry(const std::string& dir, const std::string& name, const std::string& program) {
  if (!ValidEntryName(name)) return false;
  std::string text = DesktopEntryText(program);
  if (text.empty() || !MakeDirectories(dir, kFolderMode)) return false;
  std::string file = FindEntryFile(dir, name);
  if (file.empty()) file = dir + "/" + name + kSuffix;
  return ReplaceFileAtomically(file, text, kEntryMode);
}

bool DeleteEntry(const std::string& dir, const std::string& name) {
  // An entry the desktop switched off is no value of the key: the user's choice stays.
  if (!EntryPresent(dir, name)) return false;
  std::string file = FindEntryFile(dir, name);
  return !file.empty() && ::unlink(file.c_str()) == 0;
}

}  // namespace vcl::registry
