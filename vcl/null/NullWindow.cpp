// A form's window in the null backend: made, never shown. It keeps what it is told so that
// the form's own state (geometry, visibility, painting) goes on as on a desktop.
// [X] a native id of its own for each window, nonzero (MoveWindow and ShowWindow find it)
// [X] the form's paint requests run from the event loop; frames are taken and dropped
// [ ] showing anything: no window system; frame margins 0 (no border)
// [ ] pointer, activation, close requests, moves and resizes: none come
// [ ] moves handed to a desktop (StartSystemMove answers false: the program moves the window)
// [ ] minimising (ShowWindow answers false; IsIconic false)
#include <atomic>

#include "vcl/ShowWindow.h"
#include "vcl/gui/Native.h"
#include "vcl/null/NullEventLoop.h"

namespace vcl::native {
namespace {

std::atomic<std::uintptr_t> lastHandle{0};

class NullWindow final : public Window {
 public:
  explicit NullWindow(WindowEvents& events) : m_events(events) {}
  ~NullWindow() override { null::CancelPosted(this); }

  void SetStyle(bool, bool) override {}
  void SetTitle(const std::string&) override {}
  void SetOpacity(double) override {}
  void SetGeometry(int, int, int, int) override {}
  void SetVisible(bool) override {}
  void Raise(bool) override {}
  void SetTopMost(bool) override {}
  void Present(const TBitmap&, const TRect&, bool) override {}
  void SetShape(const std::vector<TRect>*) override {}
  void SetCursor(TCursor) override {}
  bool StartSystemMove() override { return false; }
  void PostFlush() override {
    null::Post(this, [this] { m_events.NativeFlush(); });
  }
  std::uintptr_t Handle() override {
    if (m_handle == 0) m_handle = ++lastHandle;
    return m_handle;
  }
  std::uintptr_t HandleIfCreated() const override { return m_handle; }
  TRect FrameMargins() const override { return {}; }
  void* NativeObject() override { return nullptr; }

 private:
  WindowEvents& m_events;
  std::uintptr_t m_handle = 0;
};

}  // namespace

std::unique_ptr<Window> CreateWindow(WindowEvents& events) {
  return std::make_unique<NullWindow>(events);
}

bool ShowWindowCommand(std::uintptr_t, int) {
  return false;
}

}  // namespace vcl::native

namespace vcl {

bool IsIconic(std::uintptr_t) {
  return false;
}

}  // namespace vcl
