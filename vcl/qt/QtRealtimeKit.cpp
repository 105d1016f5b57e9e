// The seam's priority service on the Linux desktop: RealtimeKit on the system bus, which
// lets a desktop user's threads run at a lower nice value than the kernel allows them.
// [X] MakeThreadHighPriority(thread id, nice), limited to the service's MinNiceLevel
// [X] a missing or silent service is asked once, then never again in this run
// [ ] real-time scheduling (MakeThreadRealtime): not wanted, the checks must not starve the desktop
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <algorithm>
#include <mutex>

#include "vcl/qt/QtOutside.h"

namespace vcl {
namespace {

const char* const kService = "org.freedesktop.RealtimeKit1";
const char* const kPath = "/org/freedesktop/RealtimeKit1";
const char* const kInterface = "org.freedesktop.RealtimeKit1";
// The service answers at once; a bus that does not is given up after this.
constexpr int kTimeoutMs = 2000;

std::mutex serviceMutex;
enum class Service { Unknown, Present, Absent };
Service service = Service::Unknown;  // guarded by serviceMutex
int minNiceLevel = 0;                // guarded by serviceMutex; valid when Present

bool Answered(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool QtOutside::RaiseThreadPriority(long tid, int nice) {
  std::lock_guard<std::mutex> hold(serviceMutex);
  if (service == Service::Absent || tid <= 0) return false;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    service = Service::Absent;
    return false;
  }
  if (service == Service::Unknown) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
    get << QString(kInterface) << QString("MinNiceLevel");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kTimeoutMs);
    if (!Answered(reply) || reply.arguments().isEmpty()) {
      service = Service::Absent;
      return false;
    }
    minNiceLevel = reply.arguments().first().value<QDBusVariant>().variant().toInt();
    service = Service::Present;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "MakeThreadHighPriority");
  call << quint64(tid) << qint32(std::max(nice, minNiceLevel));
  const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
  // A service that stopped answering is not waited for again.
  if (reply.type() == QDBusMessage::ErrorMessage &&
      reply.errorName() == "org.freedesktop.DBus.Error.NoReply")
    service = Service::Absent;
  return Answered(reply);
}

}  // namespace vcl
