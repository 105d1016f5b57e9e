// Reaching the Wayland display before Qt tries to.
// [X] the socket WAYLAND_DISPLAY names, relative to XDG_RUNTIME_DIR or absolute, connected to
//     once and closed
// [X] Qt's Wayland platform plugin looked for in Qt's plugin folder and QT_PLUGIN_PATH
#include "vcl/qt/WaylandDisplay.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>

namespace vcl::native {

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name ? name : "";
}

bool CanReachWaylandDisplay() {
  std::string path = WaylandDisplayName();
  if (path.empty()) return false;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached;
}

bool HasWaylandPlatform() {
  QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath)};
  const QString extra = qEnvironmentVariable("QT_PLUGIN_PATH");
  if (!extra.isEmpty()) folders += extra.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& folder : folders)
    if (!QDir(folder + QLatin1String("/platforms"))
             .entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files)
             .isEmpty())
      return true;
  return false;
}

}  // namespace vcl::native
