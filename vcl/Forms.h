#pragma once
// Forms (top-level windows), the application object and the screen.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/SysUtils.h"

namespace vcl {

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsStayOnTop };
// poScreenCenter and poDesktopCenter centre the window on the primary screen once, at its
// first show (after OnShow); later shows keep its position. poDesigned keeps Left and Top.
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };

using TAlignPositionEvent =
    std::function<void(TObject* Sender, TControl* Control, int& NewLeft, int& NewTop, int& NewWidth,
                       int& NewHeight, TRect& AlignRect)>;

// A top-level window. It keeps a backing image of its client area, fills it with Color and
// paints its visible controls over it in the order they were placed; what it shows is that
// image. With TransparentColor every pixel of exactly TransparentColorValue is a hole in the
// window (see-through and click-through), rebuilt from every frame shown; with AlphaBlend the
// whole window is drawn at AlphaBlendValue/255 opacity where the desktop composites windows
// (without a compositor it stays opaque, holes included).
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  // Raises OnDestroy (once) while the whole form still exists. Its owner and Free call it; a
  // plain delete does not, since the derived form's part is gone by the time ~TForm runs.
  void BeforeDestruction() override;

  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle style);
  TFormStyle FormStyle() const { return m_formStyle; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return m_position; }
  void SetPosition(TPosition position) { m_position = position; }
  bool AlphaBlend() const { return m_alphaBlend; }
  void SetAlphaBlend(bool on);
  int AlphaBlendValue() const { return m_alphaBlendValue; }
  // 0..255; other values are limited to that range.
  void SetAlphaBlendValue(int value);
  bool TransparentColor() const { return m_transparentColor; }
  void SetTransparentColor(bool on);
  TColor TransparentColorValue() const { return m_transparentColorValue; }
  void SetTransparentColorValue(TColor color);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  const std::string& Caption() const { return m_caption; }
  void SetCaption(const std::string& caption);
  TFont* Font() { return &m_font; }

  // Position of the window's outer top-left corner on the screen, outer size, client size.
  // Without a border (bsNone) the outer size is the client size.
  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const;
  int Height() const;
  int ClientWidth() const { return m_clientWidth; }
  int ClientHeight() const { return m_clientHeight; }
  void SetLeft(int left) { SetBounds(left, m_top, Width(), Height()); }
  void SetTop(int top) { SetBounds(m_left, top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(m_left, m_top, width, Height()); }
  void SetHeight(int height) { SetBounds(m_left, m_top, Width(), height); }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // Moves and sizes the window now; Left, Top, Width and Height report the new values at once.
  void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(m_left, m_top, Width(), Height()); }
  TRect ClientRect() const { return Rect(0, 0, m_clientWidth, m_clientHeight); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  bool Visible() const { return m_visible; }
  void SetVisible(bool visible);
  // Makes the window visible (OnShow first) and brings it to the front.
  void Show();
  void Hide();
  // Closes the window: the main form ends the application's loop, any other form hides.
  // Event handlers close their form this way; none may delete its own form.
  void Close();
  void BringToFront();
  // Called from a left button press on the form: where the desktop places windows itself
  // (Wayland), hands it the move that follows and returns true; the button's release then
  // comes when the move ends. False elsewhere: the caller moves the window itself.
  bool StartSystemMove();
  // True while the window has the keyboard focus of the desktop.
  bool Active() const { return m_active; }
  // The window's native id (the X11 window on Linux); the screen capture takes it as "our
  // own window". Creates the native window if needed.
  std::uintptr_t Handle();

  int ControlCount() const { return int(m_controls.size()); }
  TControl* Controls(int index) const { return m_controls.at(std::size_t(index)); }
  // The topmost visible control under client point p, or nullptr.
  TControl* ControlAtPos(TPoint p) const;

  // Asks for the whole window to be painted again by the event loop.
  void Invalidate();
  // Paints the whole window now and shows it.
  void Repaint();
  // Paints now whatever is waiting to be painted.
  void Update();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  // Raised only while aligning a control placed with custom alignment; controls here have no
  // alignment, so it is never raised.
  TAlignPositionEvent OnAlignPosition;

 private:
  friend class TControl;
  friend class TApplication;
  friend struct FormAccess;
  class Impl;
  std::unique_ptr<Impl> m_impl;
  std::vector<TControl*> m_controls;  // placement order, bottom to top
  TBorderStyle m_borderStyle = bsSizeable;
  TFormStyle m_formStyle = fsNormal;
  TPosition m_position = poDesigned;
  bool m_alphaBlend = false;
  int m_alphaBlendValue = 255;
  bool m_transparentColor = false;
  TColor m_transparentColorValue = clBlack;
  TColor m_color = clBtnFace;
  std::string m_caption;
  TFont m_font;
  int m_left = 0, m_top = 0, m_clientWidth = 0, m_clientHeight = 0;
  bool m_visible = false;
  bool m_active = false;
  bool m_destroying = false;
};

// The program's application object, `Application`.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;  // deletes the forms still left

  // Prepares the desktop: the native event loop and fonts, LC_TIME from the environment, and
  // the desktop seam (vcl::outside()) unless a test double is installed already. Idempotent.
  void Initialize();
  // Caption of the error boxes; the executable's name until set.
  std::string Title() const;
  void SetTitle(const std::string& title) { m_title = title; }

  // Creates a form of class T owned by the application. Reference is set before the form's
  // constructor runs, so it is valid while the form builds itself and in OnCreate. After the
  // constructor, OnCreate runs through the dispatch point (an exception there is reported and
  // the form lives on). An exception from the constructor resets Reference to nullptr and
  // leaves CreateForm. The first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
      form = ::new (memory) T(this);
    } catch (...) {
      Reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    FormCreated(form);
  }
  TForm* MainForm() const { return m_mainForm; }

  // Shows the main form and runs the event loop until the main form closes or Terminate is
  // called; then deletes the application's forms (their OnDestroy runs) and returns.
  void Run();
  // Ends Run's loop at its next turn.
  void Terminate();
  bool Terminated() const { return m_terminated; }
  // Handles the events waiting now, then returns.
  void ProcessMessages();

  // The standard error box: E's message, Title as caption, error icon. Modal.
  void ShowException(const Exception& E);
  // Reports the exception being handled (call it inside a catch block): a vcl::Exception with
  // its message, anything else with an empty message. Does nothing outside a catch block.
  void HandleException(TObject* Sender);
  // The top-most nesting level. The framework takes the top-most state away from the
  // visible stay-on-top forms when the application is deactivated or minimised
  // (NormalizeTopMosts: the main form keeps its state) and while a modal dialog is open
  // (NormalizeAllTopMosts: the main form included). Each call takes the state away only at
  // level zero and counts the level up. RestoreTopMosts counts it down and, when it reaches
  // zero, gives the state back to exactly the forms it was taken from; at level zero it
  // does nothing. Nothing here raises a window: the top-most state alone keeps a form above.
  void NormalizeTopMosts();
  void NormalizeAllTopMosts();
  void RestoreTopMosts();
  int TopMostLevel() const { return m_topMostLevel; }

  // Full path of the running executable.
  std::string ExeName() const;

  // The one dispatch point of every event handler: calls `handler` with `args` when it is
  // set; an exception escaping it is reported by HandleException and the program goes on.
  // Returns false when the handler threw.
  template <class F, class... A>
  bool Dispatch(const F& handler, A&&... args) {
    if constexpr (std::is_constructible_v<bool, const F&>) {
      if (!handler) return true;
    }
    try {
      // A copy runs, so that a handler may rebind its event or delete its control.
      F call = handler;
      call(std::forward<A>(args)...);
      return true;
    } catch (...) {
      HandleException(this);
      return false;
    }
  }

  // Raised when the application as a whole becomes active or inactive on the desktop.
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 private:
  friend class TForm;
  friend struct FormAccess;
  friend struct ApplicationAccess;
  void FormCreated(TForm* form);
  void FormDestroyed(TForm* form);
  void DoNormalizeTopMosts(bool includeMain);
  void MainFormClosed();
  std::string m_title;
  TForm* m_mainForm = nullptr;
  bool m_initialized = false;
  bool m_terminated = false;
  bool m_running = false;
  int m_modalLevel = 0;
  int m_topMostLevel = 0;
  std::vector<TForm*> m_topMostList;  // forms whose top-most state was taken away
};

extern TApplication* Application;

// The primary screen.
class TScreen : public TComponent {
 public:
  TScreen();
  // Size in pixels, read from the desktop at every call.
  int Width() const;
  int Height() const;
};

extern TScreen* Screen;

// Moves the form whose Handle is `handle` to (X, Y) and sizes it to nWidth x nHeight; its
// Left, Top, Width and Height report the new values when this returns. With bRepaint false
// nothing is painted. Returns false when no form has that handle.
bool MoveWindow(std::uintptr_t handle, int X, int Y, int nWidth, int nHeight, bool bRepaint);

}  // namespace vcl
