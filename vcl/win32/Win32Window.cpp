// A form's top-level window on Win32, and the one message handler that turns its messages
// into native::WindowEvents calls.
// [X] popup (frameless) or overlapped window, stay-on-top (WS_EX_TOPMOST), title
// [X] layered window: SetLayeredWindowAttributes with the form's alpha, and with the colour
//     key black while the form has a see-through colour, so exactly the black pixels are
//     see-through and click-through
// [X] the form's backing image shown with SetDIBitsToDevice in WM_PAINT; painted at once on
//     request (UpdateWindow)
// [X] mouse buttons and moves (double clicks count as presses), SetCapture while a button is
//     held so a drag outside the window still arrives, WM_MOUSELEAVE through TrackMouseEvent
// [X] cursor shapes on WM_SETCURSOR (hand, size-all, ...)
// [X] tooltips from the control under the pointer (a tooltip control over the client area)
// [X] activation, close requests, moves and resizes (MoveWindow) reported to the form
// [X] the top-most state taken away and given back for the application's nesting level
// [ ] colour keys other than black: the program's only see-through colour is black
#include <algorithm>

#include "vcl/gui/Native.h"
#include "vcl/win32/Win32Backend.h"

namespace vcl::win32 {
namespace {

const wchar_t* const kFormClass = L"DravenkelForm";

TShiftState ShiftOf(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s;
}

HCURSOR CursorOf(TCursor cursor) {
  const wchar_t* id = IDC_ARROW;
  switch (cursor) {
    case crHandPoint:
      id = IDC_HAND;
      break;
    case crSizeAll:
      id = IDC_SIZEALL;
      break;
    case crCross:
      id = IDC_CROSS;
      break;
    case crIBeam:
      id = IDC_IBEAM;
      break;
    case crHourGlass:
      id = IDC_WAIT;
      break;
    case crNone:
      return nullptr;
    case crArrow:
    case crDefault:
      break;
  }
  return LoadCursorW(nullptr, id);
}

class Win32Window final : public native::Window {
 public:
  explicit Win32Window(native::WindowEvents& events) : m_events(events) {
    Register();
    m_hwnd = CreateWindowExW(WS_EX_LAYERED, kFormClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             Module(), this);
    if (!m_hwnd) throw Exception("Cannot create a window.");
    ApplyLayering();
    m_tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, Module(), nullptr);
    if (m_tooltip) {
      TOOLINFOW tool = Tool();
      tool.uFlags = TTF_SUBCLASS;
      tool.lpszText = const_cast<wchar_t*>(L"");
      SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }
    m_ready = true;
  }
  ~Win32Window() override {
    if (m_tooltip) DestroyWindow(m_tooltip);
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);  // no events from here on
    DestroyWindow(m_hwnd);
  }

  void SetStyle(bool frameless, bool stayOnTop) override {
    m_frameless = frameless;
    m_stayOnTop = stayOnTop;
    const LONG_PTR style = frameless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    const bool visible = IsWindowVisible(m_hwnd);
    SetWindowLongPtrW(m_hwnd, GWL_STYLE, style | (visible ? WS_VISIBLE : 0));
    SetWindowPos(m_hwnd, stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetGeometry(m_left, m_top, m_clientWidth, m_clientHeight);
  }
  void SetTitle(const std::string& title) override { SetWindowTextW(m_hwnd, Widen(title).c_str()); }
  void SetOpacity(double opacity) override {
    m_alpha = BYTE(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5);
    ApplyLayering();
  }
  void SetGeometry(int left, int top, int clientWidth, int clientHeight) override {
    m_left = left;
    m_top = top;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    const TRect m = FrameMargins();
    SetWindowPos(m_hwnd, nullptr, left, top, clientWidth + m.Left + m.Right,
                 clientHeight + m.Top + m.Bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetVisible(bool visible) override {
    ShowWindow(m_hwnd, visible ? SW_SHOW : SW_HIDE);
    if (visible) UpdateWindow(m_hwnd);
  }
  void Raise(bool activate) override {
    SetWindowPos(m_hwnd, m_stayOnTop ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
    if (activate) SetForegroundWindow(m_hwnd);
  }
  void SetTopMost(bool topMost) override {
    if (!m_stayOnTop) return;  // only a stay-on-top window has the state to give up
    SetWindowPos(m_hwnd, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  void Present(const TBitmap& frame, const TRect& area, bool now) override {
    m_frame = &frame;
    if (!IsWindowVisible(m_hwnd)) return;
    RECT r{area.Left, area.Top, area.Right, area.Bottom};
    InvalidateRect(m_hwnd, &r, FALSE);
    if (now) UpdateWindow(m_hwnd);
  }
  void SetShape(const std::vector<TRect>* rects) override {
    const bool keyed = rects != nullptr;
    if (keyed == m_colourKey) return;
    m_colourKey = keyed;
    ApplyLayering();
  }
  void SetCursor(TCursor cursor) override {
    m_cursor = CursorOf(cursor);
    POINT p;
    if (GetCursorPos(&p) && WindowFromPoint(p) == m_hwnd) ::SetCursor(m_cursor);
  }
  // The program places its own window on Windows.
  bool StartSystemMove() override { return false; }
  void PostFlush() override { PostMessageW(m_hwnd, WM_DRAVENKEL_FLUSH, 0, 0); }
  std::uintptr_t Handle() override { return std::uintptr_t(m_hwnd); }
  std::uintptr_t HandleIfCreated() const override { return std::uintptr_t(m_hwnd); }
  TRect FrameMargins() const override {
    if (m_frameless) return {};
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_LAYERED);
    return {-r.left, -r.top, r.right, r.bottom};
  }
  void* NativeObject() override { return m_hwnd; }

 private:
  static void Register() {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &Win32Window::Proc;
      wc.hInstance = Module();
      wc.hCursor = nullptr;  // set on WM_SETCURSOR
      wc.hIcon = LoadIconW(Module(), MAKEINTRESOURCEW(1));
      wc.lpszClassName = kFormClass;
      RegisterClassExW(&wc);
      INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
      InitCommonControlsEx(&controls);
      return true;
    }();
    (void)registered;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Nothing reaches the form while the window is being made (the form is being made too).
    if (self && self->m_ready) {
      LRESULT result = 0;
      if (self->Handle(msg, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  // True when the message is handled here, with `result` as its answer.
  bool Handle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
      case WM_PAINT:
        Paint();
        return true;
      case WM_ERASEBKGND:
        result = 1;  // the backing image covers everything
        return true;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        return Mouse(native::MouseKind::Down, mbLeft, wParam, lParam);
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
        return Mouse(native::MouseKind::Down, mbRight, wParam, lParam);
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK:
        return Mouse(native::MouseKind::Down, mbMiddle, wParam, lParam);
      case WM_LBUTTONUP:
        return Mouse(native::MouseKind::Up, mbLeft, wParam, lParam);
      case WM_RBUTTONUP:
        return Mouse(native::MouseKind::Up, mbRight, wParam, lParam);
      case WM_MBUTTONUP:
        return Mouse(native::MouseKind::Up, mbMiddle, wParam, lParam);
      case WM_MOUSEMOVE:
        if (!m_tracking) {
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
          m_tracking = TrackMouseEvent(&track) != FALSE;
        }
        UpdateTooltip(Point(lParam));
        return Mouse(native::MouseKind::Move, mbLeft, wParam, lParam);
      case WM_MOUSELEAVE:
        m_tracking = false;
        Guarded([&] { m_events.NativeLeave(); });
        return true;
      case WM_CAPTURECHANGED:
        m_captured = false;
        return true;
      case WM_SETCURSOR:
        if (LOWORD(lParam) != HTCLIENT) return false;
        ::SetCursor(m_cursor);
        result = TRUE;
        return true;
      case WM_ACTIVATE:
        Guarded([&] { m_events.NativeActivated(LOWORD(wParam) != WA_INACTIVE); });
        return true;
      case WM_CLOSE:
        Guarded([&] { m_events.NativeCloseRequested(); });  // the form decides
        return true;
      case WM_MOVE:
      case WM_SIZE:
        ReportGeometry();
        return false;
      case WM_DRAVENKEL_FLUSH:
        Guarded([&] { m_events.NativeFlush(); });
        return true;
      default:
        return false;
    }
  }

  static POINT Point(LPARAM lParam) {
    // Signed: with the mouse captured, points left of or above the window are negative.
    return {short(LOWORD(lParam)), short(HIWORD(lParam))};
  }

  bool Mouse(native::MouseKind kind, TMouseButton button, WPARAM wParam, LPARAM lParam) {
    const POINT p = Point(lParam);
    if (kind == native::MouseKind::Down && !m_captured) {
      SetCapture(m_hwnd);
      m_captured = true;
    }
    Guarded([&] { m_events.NativeMouse(kind, button, ShiftOf(wParam), p.x, p.y); });
    if (kind == native::MouseKind::Up && !(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) &&
        m_captured) {
      m_captured = false;
      ReleaseCapture();
    }
    return true;
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    if (m_frame && !m_frame->Empty()) {
      // Rows top-down, as the image has them.
      const BITMAPINFO info = TopDownBitmapInfo(m_frame->Width(), m_frame->Height(), 24);
      SetDIBitsToDevice(dc, 0, 0, DWORD(m_frame->Width()), DWORD(m_frame->Height()), 0, 0, 0,
                        UINT(m_frame->Height()), m_frame->ScanLine(0), &info, DIB_RGB_COLORS);
    }
    EndPaint(m_hwnd, &ps);
  }

  void ApplyLayering() {
    SetLayeredWindowAttributes(m_hwnd, RGB(0, 0, 0), m_alpha,
                               LWA_ALPHA | (m_colourKey ? LWA_COLORKEY : 0));
  }

  void ReportGeometry() {
    RECT outer, client;
    if (!GetWindowRect(m_hwnd, &outer) || !GetClientRect(m_hwnd, &client)) return;
    Guarded([&] {
      m_events.NativeGeometry(outer.left, outer.top, client.right - client.left,
                              client.bottom - client.top);
    });
  }

  TOOLINFOW Tool() {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hwnd;
    tool.uId = 1;
    tool.hinst = Module();
    tool.rect = m_tipArea;
    return tool;
  }

  // The tooltip follows the control under the pointer: its area and text.
  void UpdateTooltip(POINT p) {
    if (!m_tooltip) return;
    TRect area;
    std::string hint;
    Guarded([&] { hint = m_events.NativeHint(p.x, p.y, area); });
    RECT r{area.Left, area.Top, area.Right, area.Bottom};
    if (hint.empty()) r = {0, 0, 0, 0};
    if (hint == m_tipText && EqualRect(&r, &m_tipArea)) return;
    m_tipText = hint;
    m_tipArea = r;
    SendMessageW(m_tooltip, TTM_POP, 0, 0);
    std::wstring text = Widen(hint);
    TOOLINFOW tool = Tool();
    tool.lpszText = text.data();
    SendMessageW(m_tooltip, TTM_NEWTOOLRECTW, 0, LPARAM(&tool));
    SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
  }

  native::WindowEvents& m_events;
  HWND m_hwnd = nullptr;
  HWND m_tooltip = nullptr;
  const TBitmap* m_frame = nullptr;
  bool m_frameless = true, m_stayOnTop = false;
  int m_left = 0, m_top = 0, m_clientWidth = 0, m_clientHeight = 0;
  BYTE m_alpha = 255;
  bool m_colourKey = false;
  HCURSOR m_cursor = LoadCursorW(nullptr, IDC_ARROW);
  bool m_ready = false;
  bool m_tracking = false, m_captured = false;
  std::string m_tipText;
  RECT m_tipArea{0, 0, 0, 0};
};

}  // namespace
}  // namespace vcl::win32

namespace vcl::native {

std::unique_ptr<Window> CreateWindow(WindowEvents& events) {
  EnsureEventLoop();
  return std::make_unique<win32::Win32Window>(events);
}

}  // namespace vcl::native
