#pragma once
// The desktop services behind QtOutside::MessageBeep and QtOutside::RequestShutdown, for
// callers that need them without a whole desktop seam (the seam's own checks). Both return
// at once: the work happens on background threads. User-interface thread, with the
// QApplication alive.
#include <string>

namespace vcl {

// The desktop's event sound for a MessageBeep type ("dialog-warning" for MB_ICONWARNING,
// "dialog-error" for MB_ICONHAND, "dialog-information" for MB_ICONASTERISK, "bell" for the
// rest) through libcanberra; the X bell where that cannot play it.
void PlayMessageBeep(unsigned type);

// Asks systemd-logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set) to show
// `message` and power off without interaction: SetWallMessage(message, true), then
// PowerOff(false). No result; every call sends both again.
void SendShutdownRequest(const std::string& message);

}  // namespace vcl
