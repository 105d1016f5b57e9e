#pragma once
// File primitives of the settings store and the autostart entries: whole-file reads with a
// size limit, atomic replacement, and folder creation. POSIX only; no exceptions.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vcl::registry {

enum class ReadStatus { Ok, Missing, Denied, Failed };

// Reads a whole regular file into `content`. Missing when it does not exist; Denied when
// this user may not open it (errno tells why); Failed when it cannot be read, is not a
// regular file, or is larger than `limit` bytes.
ReadStatus ReadWholeFile(const std::string& path, std::size_t limit, std::string& content);

// Replaces `path` with `content` so that at every moment, a crash included, the file holds
// either its old or its new content: writes a temporary file in the same folder (locked
// while it is written), flushes it to disk, renames it over `path`, then flushes the
// folder. The new file gets `mode`. Temporary files of `path` that no live writer holds,
// left by writers killed before their rename, are removed first. Returns false (and leaves
// `path` as it was) when any step fails.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, mode_t mode);

// Creates `dir` and its missing parents with `mode`. True when it exists afterwards.
bool MakeDirectories(const std::string& dir, mode_t mode);

// The lines of a text file without their line ends ("\n", or "\r\n" from an editor that
// writes those); a last line without a line end counts.
std::vector<std::string> SplitLines(const std::string& text);

// ASCII case-insensitive equality, as the registry compares names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace vcl::registry
