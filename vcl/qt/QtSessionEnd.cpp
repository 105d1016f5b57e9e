// Ending with the desktop session: the signals that end a session and the loss of the display.
// [X] SIGTERM, SIGHUP, SIGINT: the main form closes on the user-interface thread, as when the
//     desktop closes it (the handler only writes a byte to a pipe the event loop watches)
// [X] the same signal again: its default action at once, so a wedged ending can be killed;
//     another one of the three joins the ending (logind sends SIGTERM and SIGHUP together)
// [X] a signal ignored when the program started (nohup) stays ignored
// [X] the display lost while the loop runs (Qt calls exit): OnDestroy of the application's
//     forms runs first, then the process ends with status 0
// [ ] the native windows are not torn down then (the display is gone; so is the process)
// [X] the display lost before the application's loop first runs: as an unreachable display
//     (QtDisplayLoss.cpp)
// [ ] the display lost after the application's loop has ended: Qt's exit as it is (status 1)
#include "vcl/qt/QtSessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "vcl/Forms.h"
#include "vcl/qt/QtDisplayLoss.h"

namespace vcl::native {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

int wakePipe[2] = {-1, -1};  // the handler writes, the event loop reads
pid_t loopProcess = 0;       // the process whose loop reads wakePipe (not a forked child)
// Bit i: kEndingSignals[i] has arrived. Lock-free, so the handler may use it.
std::atomic<unsigned> received{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

std::atomic<int> loopDepth{0};
std::thread::id loopThread;  // set before loopDepth leaves 0

unsigned SignalBit(int signal) {
  for (unsigned i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == signal) return 1u << i;
  return 0;
}

// Runs on whichever thread the signal reaches; async-signal-safe calls only.
void OnEndingSignal(int signal) {
  const int saved = errno;
  const unsigned bit = SignalBit(signal);
  if (getpid() != loopProcess || (received.fetch_or(bit) & bit)) {
    // Asked before and still here, or a child between fork and exec: the default action,
    // delivered when this handler returns.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
  } else {
    const char byte = char(signal);
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a request
  }
  errno = saved;
}

// On the user-interface thread: the same path as the desktop closing the main form.
void EndingRequested() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  try {
    if (TForm* main = Application->MainForm())
      main->Close();
    else
      Application->Terminate();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

// Registered with atexit when the application's loop first runs. Nothing of ours calls exit:
// from inside the loop on its own thread it is Qt giving up on a broken display connection.
// The forms' OnDestroy runs while everything it uses still exists; the windows are left, as
// there is no display to take them from.
void ExitFromInsideTheLoop() {
  if (loopDepth == 0 || std::this_thread::get_id() != loopThread) return;
  loopDepth = 0;
  Application->Terminate();
  for (int i = Application->ComponentCount() - 1; i >= 0; --i)
    if (auto* form = dynamic_cast<TForm*>(Application->Components(i))) form->BeforeDestruction();
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

void WatchSessionEnd() {
  if (wakePipe[0] >= 0) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    return;
  }
  loopProcess = getpid();
  // Lives as long as the QApplication, which lives as long as the process.
  auto* notifier =
      new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { EndingRequested(); });
  for (int signal : kEndingSignals) {
    struct sigaction old = {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

ApplicationLoopScope::ApplicationLoopScope() {
  static const bool registered = std::atexit(ExitFromInsideTheLoop) == 0;
  (void)registered;
  if (loopDepth == 0) loopThread = std::this_thread::get_id();
  ++loopDepth;
  StartUpOver();
}

ApplicationLoopScope::~ApplicationLoopScope() {
  if (loopDepth > 0) --loopDepth;
}

}  // namespace vcl::native
