#pragma once
// The fault notice as both platforms keep it (vcl/Faults.h): rendered by SetFaultNotice on an
// ordinary thread, composed by a fault handler with no allocation, no lock and no call that is
// not safe in a signal handler.
#include <cstddef>
#include <string>

namespace vcl::faults {

// Stores the notice: the buffer not in use is filled, then published (a lock-free index), so
// a handler reads one whole notice. A path that does not fit leaves the notice without a path
// (it is never cut to another file's name). Serialised among callers.
void StoreNotice(const std::string& path, const std::string& before, const std::string& after);

// The first time only, for the whole process: composes the notice for a fault described by
// `words` into `line` (`size` bytes), returns its length and points `path` at the file it
// goes to (UTF-8). Returns 0 (nothing to write) when no notice is stored, it has no path, or
// one was already composed.
std::size_t ComposeNotice(const char* words, char* line, std::size_t size, const char** path);

}  // namespace vcl::faults
