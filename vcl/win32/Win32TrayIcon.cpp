// The notification-area icon on Win32: Shell_NotifyIcon with a hidden window of its own that
// receives the icon's callback message.
// [X] picture (see-through pixels as the icon's mask), tooltip, shown and hidden
// [X] left click (on release), double click, right and middle click; no menu
// [X] added again when Explorer restarts (the registered "TaskbarCreated" message)
// [X] whether the desktop has a notification area (its Shell_TrayWnd window exists)
// [ ] balloon messages and animation (the program uses neither)
// [ ] a test driver (vcl/testing/TrayDriver.h, in vcl/testing/win32/): the Wine tests drive
//     the icon end to end
#include <vector>

#include "vcl/gui/TrayNative.h"
#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Outside.h"

namespace vcl {
namespace native {
namespace {

const wchar_t* const kTrayClass = L"DravenkelTrayIcon";

UINT TaskbarCreated() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// An icon from the picture's pixels: clNone pixels are left out through the mask.
HICON MakeIcon(const TIcon& icon) {
  const int w = icon.Width(), h = icon.Height();
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = w;
  header.bV5Height = -h;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  // Mask rows are padded to 16 bits; a set bit leaves the screen as it is.
  const int maskStride = ((w + 15) / 16) * 2;
  std::vector<BYTE> mask(std::size_t(maskStride) * std::size_t(h), 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = icon.Pixel(x, y);
      if (c == clNone) {
        pixels[y * w + x] = 0;
        mask[std::size_t(y * maskStride + x / 8)] |= BYTE(0x80 >> (x % 8));
      } else {
        pixels[y * w + x] = 0xFF000000u | (std::uint32_t(ColorRed(c)) << 16) |
                            (std::uint32_t(ColorGreen(c)) << 8) | ColorBlue(c);
      }
    }
  HBITMAP monochrome = CreateBitmap(w, h, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, monochrome, colour};
  HICON result = CreateIconIndirect(&info);
  DeleteObject(monochrome);
  DeleteObject(colour);
  return result;
}

class Win32TrayIcon final : public TrayIcon {
 public:
  explicit Win32TrayIcon(TrayIconEvents& events) : m_events(events) {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &Win32TrayIcon::Proc;
      wc.hInstance = win32::Module();
      wc.lpszClassName = kTrayClass;
      RegisterClassExW(&wc);
      return true;
    }();
    (void)registered;
    TaskbarCreated();
    m_hwnd = CreateWindowExW(0, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             win32::Module(), this);
  }
  ~Win32TrayIcon() override {
    SetVisible(false);
    if (m_icon) DestroyIcon(m_icon);
    if (m_hwnd) DestroyWindow(m_hwnd);
  }

  void SetPicture(const TIcon& icon) override {
    if (m_icon) DestroyIcon(m_icon);
    m_icon = icon.Empty() ? nullptr : MakeIcon(icon);
    Update(NIF_ICON);
  }
  void SetToolTip(const std::string& text) override {
    m_tip = win32::Widen(text);
    Update(NIF_TIP);
  }
  void SetVisible(bool visible) override {
    if (visible == m_visible) return;
    m_visible = visible;
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    Shell_NotifyIconW(visible ? NIM_ADD : NIM_DELETE, &data);
  }
  void* NativeObject() override { return m_hwnd; }

 private:
  NOTIFYICONDATAW Data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_hwnd;
    data.uID = 1;
    data.uFlags = flags;
    data.uCallbackMessage = win32::WM_DRAVENKEL_TRAY;
    data.hIcon = m_icon;
    lstrcpynW(data.szTip, m_tip.c_str(), int(std::size(data.szTip)));
    return data;
  }
  void Update(UINT flags) {
    if (!m_visible) return;
    NOTIFYICONDATAW data = Data(flags);
    Shell_NotifyIconW(NIM_MODIFY, &data);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == win32::WM_DRAVENKEL_TRAY) {
      self->Clicked(UINT(lParam));
      return 0;
    }
    if (self && msg == TaskbarCreated() && self->m_visible) {
      // Explorer started again with an empty notification area: add the icon back.
      NOTIFYICONDATAW data = self->Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
      Shell_NotifyIconW(NIM_ADD, &data);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  void Clicked(UINT mouse) {
    TrayAction action;
    switch (mouse) {
      case WM_LBUTTONUP:
        action = TrayAction::LeftClick;
        break;
      case WM_LBUTTONDBLCLK:
        action = TrayAction::DoubleClick;
        break;
      case WM_RBUTTONUP:
        action = TrayAction::RightClick;
        break;
      case WM_MBUTTONUP:
        action = TrayAction::MiddleClick;
        break;
      default:
        return;
    }
    win32::Guarded([&] { m_events.NativeTrayAction(action); });
  }

  TrayIconEvents& m_events;
  HWND m_hwnd = nullptr;
  HICON m_icon = nullptr;
  std::wstring m_tip;
  bool m_visible = false;
};

}  // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconEvents& events) {
  EnsureEventLoop();
  return std::make_unique<Win32TrayIcon>(events);
}

}  // namespace native

bool Win32Outside::SystemTrayAvailable() {
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

}  // namespace vcl
