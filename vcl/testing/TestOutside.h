#pragma once
// Test double of the seam: records everything that would reach outside the process and
// answers dialogs from a script. Installs itself for its lifetime.
// [X] dialogs (scripted answers, recorded texts)   [X] sound, shutdown, URL (recorded)
// [X] screen (fixed size; capture fills a chosen colour or fails), notification area (settable)
// [X] clock (settable), processors (settable), exe path, config and state home (settable)
// [X] priority service (answer settable, requests recorded)
// [X] thread creation, placement and resumption (recorded)
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Outside.h"

namespace vcl {

class TestOutside : public Outside {
 public:
  // One thing that reached outside, in order: kind is "MessageDlg", "ShowMessage",
  // "ErrorBox", "Beep", "Shutdown", "OpenUrl", "Capture" or "RaisePriority"; text is its
  // message, caption joined as "caption|message" for ErrorBox, the type in decimal for Beep,
  // "tid nice" for RaisePriority. Kind "Thread" is a TThread's creation, placement or
  // resumption: "Create h", "Priority h level", "Mask h mask", "Index h k" or "Resume h",
  // h its Handle, numbers in decimal.
  struct Event {
    std::string kind;
    std::string text;
  };

  TestOutside();            // installs itself
  ~TestOutside() override;  // puts back what was installed before

  // Answers for the next MessageDlg calls, in order; mrNone once the script runs out.
  std::deque<int> dialogAnswers;
  std::vector<Event> events;
  TScreenSize screen{1024, 768};
  bool captureWorks = true;
  std::uint8_t captureBlue = 0, captureGreen = 0, captureRed = 0;
  bool systemTray = true;
  TLocalTime now{2026, 12, 15, 12, 34, 56, 0};
  unsigned processors = 2;
  std::string exeName = "/tmp/dravenkel-test/Dravenkel";
  std::string configHome = "/tmp/dravenkel-test/config";
  std::string stateHome = "/tmp/dravenkel-test/state";
  // RaiseThreadPriority's answer (recorded only when made on the thread that created this).
  bool priorityServiceGrants = false;
  // Called inside MessageDlg/ShowMessage before answering, as a nested loop would run.
  std::function<void()> whileDialogOpen;

  // Events of one kind, in order.
  std::vector<std::string> Texts(const std::string& kind) const;
  int Count(const std::string& kind) const;

  int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;
  void ShowMessage(const std::string& msg) override;
  void ShowErrorBox(const std::string& caption, const std::string& msg) override;
  void MessageBeep(unsigned type) override;
  void RequestShutdown(const std::string& message) override;
  void OpenUrl(const std::string& url) override;
  TScreenSize ScreenSize() override;
  bool CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                     std::ptrdiff_t stride) override;
  bool SystemTrayAvailable() override { return systemTray; }
  TLocalTime Now() override;
  unsigned ProcessorCount() override;
  std::string ExeName() override;
  std::string ConfigHome() override;
  std::string StateHome() override { return stateHome; }
  bool RaiseThreadPriority(long tid, int nice) override;
  // Recorded only when made on the thread that created this.
  void ThreadCalled(TThreadCall call, std::uintptr_t thread, std::int64_t value) override;

 private:
  Outside* m_previous;
  const std::thread::id m_owner = std::this_thread::get_id();
};

}  // namespace vcl
