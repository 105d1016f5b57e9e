#pragma once
// The seam: everything the program does that reaches outside its own process goes through
// one Outside object, so that tests can put a recording double in its place.
//
// Who provides it:
//   - SystemOutside (vcl/common; its clock, processors and paths in vcl/linux and vcl/win32):
//     the non-graphical fallback in force until a backend is installed (for good on the null
//     backend, vcl/null); real clock, processors, paths; dialogs and sound only write to
//     stderr.
//   - QtOutside (vcl/qt): the desktop on Linux (dialogs, sound, shutdown, URL, screen).
//   - Win32Outside (vcl/win32): the desktop on Windows.
//   - TestOutside (vcl/testing): records every call and answers dialogs from a script.
// Only vcl/ and tests name a concrete Outside; the program calls outside().
#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
// A set of TMsgDlgBtn: bit (1 << button).
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn b : buttons) set |= 1u << b;
  return set;
}

// Modal results, with the values the platform uses.
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

// MessageBeep types.
enum : unsigned {
  MB_OK = 0x00,
  MB_ICONHAND = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40
};

// Local wall-clock time, as read from the system clock.
struct TLocalTime {
  int Year = 0, Month = 0, Day = 0;      // Month 1..12, Day 1..31
  int Hour = 0, Minute = 0, Second = 0;  // 0..23, 0..59, 0..60
  int Millisecond = 0;
};

struct TScreenSize {
  int Width = 0, Height = 0;
};

// The thread calls that place a TThread, as they are made (see Outside::ThreadCalled).
enum class TThreadCall {
  Create,            // a TThread was created, suspended
  SetPriority,       // SetThreadPriority; the value is the level
  SetAffinityMask,   // SetThreadAffinityMask; the value is the mask
  SetAffinityIndex,  // SetThreadAffinityIndex; the value is the processor's index
  Resume             // TThread::Resume
};

class Outside {
 public:
  virtual ~Outside() = default;

  // Dialogs. Modal: the event loop keeps running (timers tick) while they are open.
  // Returns the modal result, mrNone (or mrCancel) when closed without a button.
  virtual int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  virtual void ShowMessage(const std::string& msg) = 0;
  // The standard error box: message, caption (the application title), error icon.
  virtual void ShowErrorBox(const std::string& caption, const std::string& msg) = 0;

  // The system sound for a MessageBeep type. Result not reported.
  virtual void MessageBeep(unsigned type) = 0;
  // Asks the system to power the machine off at once, showing `message` to logged-in users.
  // No result: a refused request is silent. Every call repeats the request.
  virtual void RequestShutdown(const std::string& message) = 0;
  // Opens a web address with the desktop's default program. Result not reported.
  virtual void OpenUrl(const std::string& url) = 0;

  // Size of the primary screen in device pixels, read now.
  virtual TScreenSize ScreenSize() = 0;
  // Copies what the screen shows beneath the window `own` (never that window itself) in the
  // rectangle (x, y, w, h) of screen coordinates into `dest`: dest points at the pixel for
  // screen (x, y) of a 24-bit blue-green-red image whose rows are `stride` bytes apart.
  // Returns false, leaving dest as it was, where the screen cannot be read.
  virtual bool CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                             std::ptrdiff_t stride) = 0;
  // True when the desktop has a notification area (system tray) to show tray icons in now.
  virtual bool SystemTrayAvailable() = 0;

  // The local time now.
  virtual TLocalTime Now() = 0;
  // Logical processors this process may run on (not capped).
  virtual unsigned ProcessorCount() = 0;
  // Full path of the running executable.
  virtual std::string ExeName() = 0;
  // The user's configuration directory (XDG_CONFIG_HOME, else $HOME/.config), no trailing /.
  virtual std::string ConfigHome() = 0;
  // The user's folder for state that outlives a run, such as logs (XDG_STATE_HOME, else
  // $HOME/.local/state), no trailing /; empty where the platform has none.
  virtual std::string StateHome() { return {}; }

  // Asks the system's priority service to give thread `tid` of this process the nice value
  // `nice` (lower is higher priority), after the kernel refused the change for want of
  // privilege. The service may grant less than asked, down to its own limit. True when it
  // granted a value; false where there is no such service or it refused. Any thread; may
  // wait for the service for a moment.
  virtual bool RaiseThreadPriority(long tid, int nice) {
    (void)tid;
    (void)nice;
    return false;
  }

  // Told of each call that creates, places or resumes a TThread, before the call acts:
  // `thread` is the TThread's Handle, `value` the call's argument (0 for Create and Resume).
  // Nothing here acts on it; a test double records the order of the calls. Any thread.
  virtual void ThreadCalled(TThreadCall call, std::uintptr_t thread, std::int64_t value) {
    (void)call;
    (void)thread;
    (void)value;
  }
};

// The Outside in force: the installed one, else the process-wide SystemOutside.
// User-interface thread only, except ProcessorCount and ThreadCalled, which any thread may
// call.
Outside& outside();
// Installs `o` (not owned; must outlive its use), or with nullptr goes back to SystemOutside.
void SetOutside(Outside* o);
// True once something other than SystemOutside is installed.
bool OutsideInstalled();

}  // namespace vcl
