/*
 * Stands in for the outside world during a test: calls that would leave the process become entries
 * in `events`, and their results come from public fields the test sets beforehand. Construction
 * makes the object the installed seam and destruction puts the former one back, so nested
 * instances must end in reverse order. Plain queries such as the clock or screen size return their
 * field and leave no entry.
 */
#include "vcl/testing/TestOutside.h"

namespace vcl {

// The check comes first so that outside() is called only when something is installed; null stands
// for nothing to put back.
TestOutside::TestOutside() : m_previous(OutsideInstalled() ? &outside() : nullptr) {
  SetOutside(this);
}

TestOutside::~TestOutside() {
  SetOutside(m_previous);
}

std::vector<std::string> TestOutside::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const Event& e : events)
    if (e.kind == kind) out.push_back(e.text);
  return out;
}

int TestOutside::Count(const std::string& kind) const {
  return int(Texts(kind).size());
}

int TestOutside::MessageDlg(const std::string& msg, TMsgDlgType, TMsgDlgButtons) {
  events.push_back({"MessageDlg", msg});
  // Runs after the event is recorded and before the script is read, so the callback can inspect
  // the message and still queue the answer for this very dialog.
  if (whileDialogOpen) whileDialogOpen();
  if (dialogAnswers.empty()) return mrNone;
  int answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  return answer;
}

void TestOutside::ShowMessage(const std::string& msg) {
  events.push_back({"ShowMessage", msg});
  if (whileDialogOpen) whileDialogOpen();
}

void TestOutside::ShowErrorBox(const std::string& caption, const std::string& msg) {
  events.push_back({"ErrorBox", caption + "|" + msg});
}

void TestOutside::MessageBeep(unsigned type) {
  events.push_back({"Beep", std::to_string(type)});
}

void TestOutside::RequestShutdown(const std::string& message) {
  events.push_back({"Shutdown", message});
}

void TestOutside::OpenUrl(const std::string& url) {
  events.push_back({"OpenUrl", url});
}

TScreenSize TestOutside::ScreenSize() {
  return screen;
}

bool TestOutside::CaptureScreen(std::uintptr_t, int x, int y, int w, int h, std::uint8_t* dest,
                                std::ptrdiff_t stride) {
  // Recorded before the outcome is decided, so a refused capture also leaves an entry, while dest
  // stays untouched.
  events.push_back({"Capture", std::to_string(x) + "," + std::to_string(y) + "," +
                                   std::to_string(w) + "," + std::to_string(h)});
  if (!captureWorks) return false;
  for (int row = 0; row < h; ++row) {
    // Rows start `stride` bytes apart but only 3 * w bytes of each are written; padding keeps its
    // old content.
    std::uint8_t* p = dest + row * stride;
    for (int col = 0; col < w; ++col, p += 3) {
      p[0] = captureBlue;
      p[1] = captureGreen;
      p[2] = captureRed;
    }
  }
  return true;
}

TLocalTime TestOutside::Now() {
  return now;
}
unsigned TestOutside::ProcessorCount() {
  return processors;
}
std::string TestOutside::ExeName() {
  return exeName;
}
std::string TestOutside::ConfigHome() {
  return configHome;
}

bool TestOutside::RaiseThreadPriority(long tid, int nice) {
  // `events` has no lock, so calls from other threads go unrecorded, though they still get the
  // answer.
  if (std::this_thread::get_id() == m_owner)
    events.push_back({"RaisePriority", std::to_string(tid) + " " + std::to_string(nice)});
  return priorityServiceGrants;
}

void TestOutside::ThreadCalled(TThreadCall call, std::uintptr_t thread, std::int64_t value) {
  if (std::this_thread::get_id() != m_owner) return;
  const std::string h = std::to_string(thread);
  switch (call) {
    case TThreadCall::Create:
      return events.push_back({"Thread", "Create " + h});
    case TThreadCall::SetPriority:
      return events.push_back({"Thread", "Priority " + h + " " + std::to_string(value)});
    case TThreadCall::SetAffinityMask:
      // The mask is printed unsigned: a value of -1 reads 18446744073709551615.
      return events.push_back({"Thread", "Mask " + h + " " + std::to_string(std::uint64_t(value))});
    case TThreadCall::SetAffinityIndex:
      return events.push_back({"Thread", "Index " + h + " " + std::to_string(value)});
    case TThreadCall::Resume:
      return events.push_back({"Thread", "Resume " + h});
  }
}

}  // namespace vcl
