// Desktop services of the seam on Linux: sound, power-off request, web addresses.
// [X] OpenUrl: the desktop's default program
// [X] MessageBeep: the desktop's event sound through libcanberra, played on a worker
//     thread; the X bell where libcanberra is missing or the sound cannot be played
// [X] RequestShutdown: systemd-logind over the system D-Bus, sent from a worker thread
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vcl/common/ServiceThread.h"
#include "vcl/qt/QtOutside.h"

#ifdef DRAVENKEL_HAVE_CANBERRA
#include <canberra.h>
#endif

namespace vcl {
namespace {

using Clock = std::chrono::steady_clock;

// Repeated requests are the same request: a few waiting are plenty while the bus is slow.
ServiceThread& ShutdownThread() {
  static ServiceThread* thread = new ServiceThread(64);
  return *thread;
}

// Beeps that pile up behind a slow sound server add nothing.
ServiceThread& SoundThread() {
  static ServiceThread* thread = new ServiceThread(2);
  return *thread;
}

// The application object that the background threads may still post to; cleared under the
// lock while it is being destroyed.
std::mutex appMutex;
QCoreApplication* liveApp = nullptr;

// Both threads are drained when an application object is destroyed (Qt calls the post
// routines from its destructor, while its globals still stand). Registered again for every
// new application object. User-interface thread only.
void DrainServicesAtApplicationEnd() {
  QCoreApplication* app = QCoreApplication::instance();
  {
    std::lock_guard<std::mutex> lock(appMutex);
    if (app == nullptr || app == liveApp) return;
    liveApp = app;
  }
  qAddPostRoutine([] {
    {
      std::lock_guard<std::mutex> lock(appMutex);
      liveApp = nullptr;
    }
    ShutdownThread().DropPendingAndWait(std::chrono::milliseconds(3000));
    SoundThread().DropPendingAndWait(std::chrono::milliseconds(500));
  });
}

// The X bell of a graphical application.
void Bell() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QApplication::beep();
}

// The bell rung on the user-interface thread, while the application object lives. Any thread.
void RingBell() {
  std::lock_guard<std::mutex> lock(appMutex);
  if (liveApp) QMetaObject::invokeMethod(liveApp, &Bell, Qt::QueuedConnection);
}

#ifdef DRAVENKEL_HAVE_CANBERRA

// The freedesktop sound-naming event for a MessageBeep type.
const char* EventSoundId(unsigned type) {
  switch (type) {
    case MB_ICONWARNING:
      return "dialog-warning";
    case MB_ICONHAND:
      return "dialog-error";
    case MB_ICONASTERISK:
      return "dialog-information";
    default:
      return "bell";
  }
}

// The end of one sound, reported by libcanberra from its own thread. Shared with the
// callback; deliberately leaked when the callback never comes.
struct Playback {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int result = CA_SUCCESS;
};

void PlaybackFinished(ca_context*, std::uint32_t, int error, void* data) {
  auto* p = static_cast<Playback*>(data);
  std::lock_guard<std::mutex> lock(p->mutex);
  p->result = error;
  p->finished = true;
  p->done.notify_all();
}

// Plays one event sound to its end. Sound thread only. Returns false when it could not be
// played: no sound system (tried again at most every 10 s, since the session's sound
// server may start after us), no such sound in the theme, or a device error.
bool PlayEventSound(const char* eventId) {
  static ca_context* context = nullptr;
  static Clock::time_point nextTry{};
  if (context == nullptr) {
    if (Clock::now() < nextTry) return false;
    ca_context* c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS || ca_context_open(c) != CA_SUCCESS) {
      if (c) ca_context_destroy(c);
      nextTry = Clock::now() + std::chrono::seconds(10);
      return false;
    }
    context = c;
  }
  ca_proplist* props = nullptr;
  if (ca_proplist_create(&props) != CA_SUCCESS) return false;
  ca_proplist_sets(props, CA_PROP_EVENT_ID, eventId);
  ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
  auto* playback = new Playback;
  int r = ca_context_play_full(context, 0, props, PlaybackFinished, playback);
  ca_proplist_destroy(props);
  if (r != CA_SUCCESS) {
    delete playback;  // no callback follows a refused start
    return false;
  }
  std::unique_lock<std::mutex> lock(playback->mutex);
  if (!playback->done.wait_for(lock, std::chrono::seconds(10), [&] { return playback->finished; }))
    return true;  // still playing (or stuck): not worth a bell on top; `playback` stays alive
  bool ok = playback->result == CA_SUCCESS || playback->result == CA_ERROR_CANCELED;
  lock.unlock();
  delete playback;
  return ok;
}

#endif  // DRAVENKEL_HAVE_CANBERRA

constexpr int kBusTimeoutMs = 2000;
const char* const kLogin1Service = "org.freedesktop.login1";
const char* const kLogin1Path = "/org/freedesktop/login1";
const char* const kLogin1Manager = "org.freedesktop.login1.Manager";

// Sends SetWallMessage(message, true) and then PowerOff(false) to systemd-logind. Shutdown
// thread only. Nothing is examined: a refused or unanswered request is silent, and the next
// call tries again from the start, reconnecting when the bus went away.
void SendPowerOff(const QString& message) {
  const QString name = QStringLiteral("dravenkel-login1");
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return;
  }
  QDBusMessage wall = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kLogin1Manager,
                                                     QStringLiteral("SetWallMessage"));
  wall << message << true;
  // Waited for, so that logind has the message before it starts powering off.
  bus.call(wall, QDBus::Block, kBusTimeoutMs);
  QDBusMessage powerOff = QDBusMessage::createMethodCall(
      kLogin1Service, kLogin1Path, kLogin1Manager, QStringLiteral("PowerOff"));
  powerOff << false;  // not interactive: no authentication prompt
  bus.call(powerOff, QDBus::Block, kBusTimeoutMs);
}

}  // namespace

// Returns at once: the sound plays on a background thread.
void QtOutside::MessageBeep(unsigned type) {
#ifdef DRAVENKEL_HAVE_CANBERRA
  DrainServicesAtApplicationEnd();
  const char* id = EventSoundId(type);
  SoundThread().Post([id] {
    if (!PlayEventSound(id)) RingBell();
  });
#else
  (void)type;
  Bell();
#endif
}

// Returns at once: the request goes out from a background thread.
//
// On Windows the program first enables the shutdown privilege in its own access token. On
// Linux there is no such step: logind asks polkit at every request whether this user may
// power the machine off (usually yes for the active local session, no over ssh), and a
// refusal is as silent as a privilege that is not held.
void QtOutside::RequestShutdown(const std::string& message) {
  DrainServicesAtApplicationEnd();
  QString text = QString::fromStdString(message);
  ShutdownThread().Post([text] { SendPowerOff(text); });
}

void QtOutside::OpenUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace vcl
