#pragma once
// Key paths of TRegistry, the same on every platform: backslash-separated components below
// the root, relative to the open key unless they start with a backslash.
#include <string>

namespace vcl::registry {

// A key path in its normal form: backslash-separated, empty components dropped.
std::string NormalizeKeyPath(const std::string& path);

}  // namespace vcl::registry
