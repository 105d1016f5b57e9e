// systemd-logind's PowerOff over sd-bus.
// [X] SetWallMessage(s, b), then PowerOff(b), each with an answer waited for at most a timeout
// [ ] results: not examined (a refusal by polkit is as silent as an absent bus)
#include "vcl/headless/LogindPowerOff.h"

#include <systemd/sd-bus.h>

#include <cstdint>

namespace vcl {
namespace {

const char* const kLogin1Service = "org.freedesktop.login1";
const char* const kLogin1Path = "/org/freedesktop/login1";
const char* const kLogin1Manager = "org.freedesktop.login1.Manager";

// Sends a method call made by `fill` and waits for its answer at most `timeoutUs`; the
// answer is not examined.
template <class Fill>
void CallManager(sd_bus* bus, const char* method, std::uint64_t timeoutUs, Fill fill) {
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus, &call, kLogin1Service, kLogin1Path, kLogin1Manager,
                                     method) < 0)
    return;
  if (fill(call) >= 0) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_call(bus, call, timeoutUs, &error, &reply);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  sd_bus_message_unref(call);
}

}  // namespace

void SendLogindPowerOff(const std::string& message, int timeoutMs) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return;
  const std::uint64_t timeoutUs = std::uint64_t(timeoutMs > 0 ? timeoutMs : 1) * 1000;
  CallManager(bus, "SetWallMessage", timeoutUs, [&message](sd_bus_message* m) {
    return sd_bus_message_append(m, "sb", message.c_str(), 1);
  });
  CallManager(bus, "PowerOff", timeoutUs,
              [](sd_bus_message* m) { return sd_bus_message_append(m, "b", 0); });
  sd_bus_flush_close_unref(bus);
}

}  // namespace vcl
