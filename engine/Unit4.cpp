/*
 * Repeats integer passes on the worker's thread until they end.
 */
#include "engine/Unit4.h"

void iCheck::Execute() {
  RunPasses(*this, [this] { return IntPass(*this, [this] { return Terminated(); }); });
}
