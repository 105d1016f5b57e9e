#pragma once
// Ending with the desktop session: see QtSessionEnd.cpp. Backend use only.

namespace vcl::native {

// Handles SIGTERM, SIGHUP and SIGINT from now on (those not ignored when the program
// started): the first closes the main form on the user-interface thread; the same signal
// again takes its default action at once. Call once the QApplication exists; idempotent.
void WatchSessionEnd();

// While one lives, the application's loop runs on this thread. Should the process exit from
// inside it (Qt's answer to a lost display), the application's forms raise OnDestroy first
// and the process exits with status 0.
class ApplicationLoopScope {
 public:
  ApplicationLoopScope();
  ~ApplicationLoopScope();
  ApplicationLoopScope(const ApplicationLoopScope&) = delete;
  ApplicationLoopScope& operator=(const ApplicationLoopScope&) = delete;
};

}  // namespace vcl::native
