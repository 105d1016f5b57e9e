/*
 * Sets up the thread's floating-point unit before its first pass.
 */
#include "engine/Unit3.h"

void fCheck::Execute() {
  PrepareFloatUnit();
  RunPasses(*this, [this] { return FloatPass(*this, [this] { return Terminated(); }); });
}
