#pragma once
// The guard at the edge of every native callback: whatever escapes the library's handler goes
// to the application's error box (TApplication::HandleException), never into the platform's
// event loop. Backend use only; user-interface thread.
#include "vcl/Forms.h"

namespace vcl::native {

// Runs f; whatever escapes goes to the application's error box.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

}  // namespace vcl::native
