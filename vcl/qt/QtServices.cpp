// Desktop services of the seam on Linux: sound, power-off request, web addresses.
// [X] OpenUrl: the desktop's default program
// [ ] MessageBeep: X bell only (desktop event sound not yet)
// [ ] RequestShutdown: not sent yet (written to stderr)
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <cstdio>

#include "vcl/qt/QtOutside.h"

namespace vcl {

void QtOutside::MessageBeep(unsigned) { QApplication::beep(); }

void QtOutside::RequestShutdown(const std::string& message) {
  std::fprintf(stderr, "shutdown request not sent: %s\n", message.c_str());
}

void QtOutside::OpenUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace vcl
