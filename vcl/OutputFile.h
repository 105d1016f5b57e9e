#pragma once
// Files other programs read while this one runs (a scheduler's report, a metrics collector's
// file, an event record), and what they say of the machine.
// [X] WriteFileAtomically: a temporary file in the same folder, flushed to disk, renamed over
//     the target, so a reader sees the old content or the new, never a part
// [X] AppendToFile: one record appended whole and flushed to disk
// [X] HostName
#include <string>

namespace vcl {

// Replaces `fileName` with `content` (creating it when missing). The temporary file's name
// starts with '.' and has no extension of `fileName`'s, so a collector that reads
// "*.prom" never sees it. A new file gets the usual permissions (0666 less the umask on
// Linux), an existing one keeps its own. False, with the reason in `error`, when the folder
// cannot be written or the disk is full; the target is then left as it was. Any thread.
bool WriteFileAtomically(const std::string& fileName, const std::string& content,
                         std::string* error);

// Appends `record` to `fileName` (creating it when missing) and flushes it to disk. The
// record is written whole or not at all: a part that reached the file is cut off again.
// False, with the reason in `error`, on failure. Any thread.
bool AppendToFile(const std::string& fileName, const std::string& record, std::string* error);

// True when a file can be created in the folder of `fileName` ("" or no folder: the current
// one); else false with the reason. Creates and removes a probe file.
bool FolderWritable(const std::string& fileName, std::string* error);

// The machine's host name, "" when the system does not say.
std::string HostName();

}  // namespace vcl
