// Telling XWayland from a real X server.
// [X] WAYLAND_DISPLAY set: a Wayland session, whatever the X server
// [X] RandR outputs named XWAYLAND0, XWAYLAND1, ... (what XWayland names its outputs)
// [ ] a nested XWayland with no RandR and no WAYLAND_DISPLAY passes for a real X server
#include "vcl/qt/XWayland.h"

#include <xcb/randr.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vcl {
namespace {

// A reply of the server, freed with it; null when the server answered with an error.
template <class T>
std::unique_ptr<T, void (*)(void*)> Owned(T* reply) {
  return {reply, std::free};
}

bool HasXWaylandOutput(xcb_connection_t* c, xcb_window_t root) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
  if (!ext || !ext->present) return false;
  // Current resources (no probing of monitors) need RandR 1.3.
  const auto version =
      Owned(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 3)) return false;
  const auto resources = Owned(xcb_randr_get_screen_resources_current_reply(
      c, xcb_randr_get_screen_resources_current(c, root), nullptr));
  if (!resources) return false;
  const xcb_randr_output_t* outputs =
      xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  const xcb_timestamp_t when = resources->config_timestamp;
  for (int i = 0; i < count; ++i) {
    const auto info = Owned(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, outputs[i], when), nullptr));
    if (!info) continue;
    const int length = xcb_randr_get_output_info_name_length(info.get());
    const char* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    if (length >= 8 && std::memcmp(name, "XWAYLAND", 8) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsXWayland(xcb_connection_t* c, xcb_window_t root) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return true;
  return HasXWaylandOutput(c, root);
}

}  // namespace vcl
