/*
 * Carries the program from start to end: Initialize prepares the event loop, the Outside and the
 * activation callback, Run shows the main form and loops until Terminate, then destroys the
 * components. Around that loop it shows exceptions caught at its edge, lowers and restores
 * stay-on-top windows by a nesting count, and moves a form found by its window handle.
 */
#include <exception>

#include "vcl/Forms.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/gui/Native.h"

namespace vcl {
namespace {
TApplication theApplication;
TScreen theScreen;
}  // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (m_initialized) return;
  native::EnsureEventLoop();
  // The one place that decides which Outside serves the program: a test double installed
  // before this call stays; otherwise the desktop's.
  if (!OutsideInstalled()) native::InstallDesktopOutside();
  native::SetApplicationActivation([this](bool active) {
    if (!active) NormalizeTopMosts();
    Dispatch(active ? OnActivate : OnDeactivate, this);
  });
  m_initialized = true;
}

std::string TApplication::Title() const {
  if (!m_title.empty()) return m_title;
  std::string exe = outside().ExeName();
  // Both searches may fail harmlessly: without a '/', npos + 1 wraps to 0 and the whole text is
  // kept, and without a dot the length npos keeps the whole name. "/usr/bin/tool.x" gives "tool".
  std::string name = exe.substr(exe.find_last_of('/') + 1);
  return name.substr(0, name.find_last_of('.'));
}

void TApplication::FormCreated(TForm* form) {
  // The first form created becomes the main one. This is settled before OnCreate runs, so a form
  // created inside that handler cannot take its place.
  if (!m_mainForm) m_mainForm = form;
  Dispatch(form->OnCreate, form);
}

void TApplication::FormDestroyed(TForm* form) {
  if (m_mainForm == form) m_mainForm = nullptr;
  // A destroyed form must leave the list, or RestoreTopMosts would later use a dangling pointer.
  std::erase(m_topMostList, form);
}

void TApplication::MainFormClosed() {
  Terminate();
}

void TApplication::Run() {
  Initialize();
  if (!m_mainForm) return;
  m_running = true;
  if (!m_terminated) {
    m_mainForm->Show();
    // Tested again because code run by Show may already have called Terminate, and a quit request
    // made before the loop starts should not be relied on.
    if (!m_terminated) native::RunEventLoop();
  }
  m_running = false;
  DestroyComponents();
}

void TApplication::Terminate() {
  m_terminated = true;
  native::QuitEventLoop();
}

void TApplication::ProcessMessages() {
  native::ProcessEvents(0);
}

void TApplication::ShowException(const Exception& E) {
  ModalScope modal;
  outside().ShowErrorBox(Title(), E.Message);
}

void TApplication::HandleException(TObject*) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  // Called from catch blocks at the edge of the event loop: nothing may escape from here.
  try {
    try {
      std::rethrow_exception(current);
    } catch (const Exception& e) {
      ShowException(e);
    } catch (...) {
      // Whatever is not a vcl::Exception, standard exceptions included, is shown with the title
      // and an empty message.
      ShowException(Exception(""));
    }
  } catch (...) {
  }
}

void TApplication::NormalizeTopMosts() {
  DoNormalizeTopMosts(false);
}

void TApplication::NormalizeAllTopMosts() {
  DoNormalizeTopMosts(true);
}

void TApplication::DoNormalizeTopMosts(bool includeMain) {
  // Only the outermost call lowers windows; nested ones just count, even when they ask for the
  // main form too. After two calls the level is 2: the first restore brings it to 1 and returns,
  // the second reaches 0 and raises the windows.
  if (m_topMostLevel++ > 0) return;
  for (TForm* form : FormAccess::LiveForms()) {
    if (!form->Visible() || form->FormStyle() != fsStayOnTop) continue;
    if (form == m_mainForm && !includeMain) continue;
    FormAccess::Of(*form).window->SetTopMost(false);
    m_topMostList.push_back(form);
  }
}

void TApplication::RestoreTopMosts() {
  if (m_topMostLevel == 0 || --m_topMostLevel > 0) return;
  std::vector<TForm*> taken;
  taken.swap(m_topMostList);
  // A form that stopped being fsStayOnTop in the meantime stays lowered.
  for (TForm* form : taken)
    if (form->FormStyle() == fsStayOnTop) FormAccess::Of(*form).window->SetTopMost(true);
}

std::string TApplication::ExeName() const {
  return outside().ExeName();
}

TScreen::TScreen() : TComponent(nullptr) {}
int TScreen::Width() const {
  return outside().ScreenSize().Width;
}
int TScreen::Height() const {
  return outside().ScreenSize().Height;
}

bool MoveWindow(std::uintptr_t handle, int X, int Y, int nWidth, int nHeight, bool bRepaint) {
  // Zero is refused first so that it cannot match a form whose window has not been created.
  if (handle == 0) return false;
  for (TForm* form : FormAccess::LiveForms()) {
    if (FormAccess::Of(*form).window->HandleIfCreated() != handle) continue;
    form->SetBounds(X, Y, nWidth, nHeight);
    if (bRepaint) form->Repaint();
    return true;
  }
  return false;
}

}  // namespace vcl
