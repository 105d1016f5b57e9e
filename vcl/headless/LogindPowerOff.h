#pragma once
// The power-off request to systemd-logind over the system D-Bus, through sd-bus (libsystemd):
// no desktop library. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the system's.
#include <string>

namespace vcl {

// Sends SetWallMessage(message, true), waits for its answer (so that logind has the message
// before it powers off), then PowerOff(false) (not interactive: no authentication prompt).
// Each call waits at most `timeoutMs` for its answer. Nothing is examined: a refused or
// unanswered request, or a bus that cannot be reached, is silent. Connects anew at every
// call. Any one thread at a time.
void SendLogindPowerOff(const std::string& message, int timeoutMs);

}  // namespace vcl
