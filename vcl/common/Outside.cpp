/*
 * Hands out the Outside set through SetOutside, or a built-in one made on first use while none is
 * set.
 */
#include "vcl/Outside.h"

#include <atomic>

#include "vcl/common/SystemOutside.h"

namespace vcl {
namespace {
SystemOutside& systemOutside() {
  static SystemOutside instance;
  return instance;
}
std::atomic<Outside*> installed{nullptr};
}  // namespace

Outside& outside() {
  Outside* o = installed.load(std::memory_order_acquire);
  return o ? *o : systemOutside();
}

// The release store pairs with the acquire loads, so a reader of the pointer sees the object fully
// built.
void SetOutside(Outside* o) {
  installed.store(o, std::memory_order_release);
}

bool OutsideInstalled() {
  return installed.load(std::memory_order_acquire) != nullptr;
}

}  // namespace vcl
