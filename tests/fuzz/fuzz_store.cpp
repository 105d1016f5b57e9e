// Fuzzes the settings store's parser: any text is read without a fault; what the store
// writes reads back as a sound store with the same content; and a damaged line added to any
// text of whole lines costs no value that the text held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vcl/posix/RegistryStore.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vcl::registry::Store;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Store store;
  store.Parse(text);
  const std::string written = store.Serialize();

  Store again;
  Check(again.Parse(written), "what the store writes is sound");
  Check(again.Serialize() == written, "and reads back the same");

  if (text.empty() || text.back() == '\n') {
    Store damaged;
    Check(!damaged.Parse(text + "\x01 a damaged line\n"), "a damaged line is seen");
    Check(damaged.Serialize() == written, "a damaged line costs nothing else");
  }
  return 0;
}
