#pragma once
// The Run key as XDG autostart entries: the value "Name" under
// "Software\Microsoft\Windows\CurrentVersion\Run" is the file "Name.desktop" in the user's
// autostart folder, and its string is the full path of the program the entry starts.
//
// An entry written here reads:
//   [Desktop Entry]
//   Type=Application
//   Name=<the program's file name>
//   Exec=<the path as one quoted argument>
//   X-GNOME-Autostart-enabled=true
// Exec holds the path quoted as the Desktop Entry format requires, so that no character of
// the path can split it or reach a shell: "%" doubled (field codes), then the whole path in
// double quotes with `"`, "`", "$" and "\" preceded by a backslash, then the format's
// general string escapes ("\" as "\\", newline "\n", tab "\t", carriage return "\r"). A path
// "/opt/a b/$x\y" gives the line
//   Exec="/opt/a b/\\$x\\\\y"
// The format holds UTF-8 text without other control characters: a path that is not valid
// UTF-8 or holds one of them cannot be written.
#include <string>

#include "vcl/posix/RegistryFiles.h"

namespace vcl::registry {

// Whether a normalised key path is the Run key.
bool IsAutostartKey(const std::string& path);

// The Exec value (before the general string escapes) that starts exactly `program`.
std::string QuoteExecArgument(const std::string& program);
// The general escapes of a string value in a desktop entry file.
std::string EscapeDesktopString(const std::string& text);
// The whole text of the entry that starts `program`; empty when it cannot be written.
std::string DesktopEntryText(const std::string& program);
// The program an entry starts: the first argument of the Exec key of its [Desktop Entry]
// group with the quoting undone; when that quoting is broken, the Exec value up to its first
// blank as it stands; empty when there is no Exec key.
std::string ProgramOfDesktopEntry(const std::string& fileText);

// True when the desktop's startup settings switched the entry off (Hidden=true, or
// X-GNOME-Autostart-enabled=false): such an entry starts nothing and counts as absent.
bool EntrySwitchedOff(const std::string& fileText);

// The entry file of value `name` in `dir`, matched case-insensitively; empty when none.
std::string FindEntryFile(const std::string& dir, const std::string& name);
// Reads the program of entry `name`. Missing when there is no such entry (or the name cannot
// be an entry, or the entry is switched off), Failed when it cannot be read.
ReadStatus ReadEntry(const std::string& dir, const std::string& name, std::string& program);
// True when value `name` exists: its entry is there and not switched off (or unreadable).
bool EntryPresent(const std::string& dir, const std::string& name);
// Writes the entry atomically, creating the folder and replacing any entry of that name (one
// switched off included). False when the name or the program cannot be an entry, or the
// file cannot be written.
bool WriteEntry(const std::string& dir, const std::string& name, const std::string& program);
// True when the entry existed (not switched off) and was removed.
bool DeleteEntry(const std::string& dir, const std::string& name);

}  // namespace vcl::registry
