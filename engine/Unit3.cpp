#include "engine/Unit3.h"

void fCheck::Execute() {
  Cursor = 0;
  Errors.store(0, std::memory_order_relaxed);
  Finished.store(false, std::memory_order_relaxed);
  PrepareFloatUnit();
  while (!Terminated())
    if (FloatPass(*this, [this] { return Terminated(); }) == TPassEnd::Faulted) return;
  Cursor = 0;
  Finished.store(true, std::memory_order_release);
}
