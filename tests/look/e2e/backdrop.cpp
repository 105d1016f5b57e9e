// A known desktop for end-to-end tests: one window over the whole screen, at the bottom of
// the stack, filled with a colour and rectangles of other colours, until it is ended.
//
//   look_backdrop NAME RRGGBB [X,Y,W,H,RRGGBB ...]
//
// NAME is the window's title, so that a script can wait for it. The window keeps to the
// bottom, below every window already there, and takes no input.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Fill {
  int x = 0, y = 0, w = 0, h = 0;
  std::uint32_t rgb = 0;
};

bool ParseColour(const char* text, std::uint32_t& rgb) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 16);
  if (std::strlen(text) != 6 || *end != '\0') return false;
  rgb = std::uint32_t(v);
  return true;
}

bool ParseFill(const char* text, Fill& f) {
  char colour[7] = {};
  if (std::sscanf(text, "%d,%d,%d,%d,%6s", &f.x, &f.y, &f.w, &f.h, colour) != 5) return false;
  return f.w > 0 && f.h > 0 && ParseColour(colour, f.rgb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: look_backdrop NAME RRGGBB [X,Y,W,H,RRGGBB ...]\n");
    return 2;
  }
  std::vector<Fill> fills(1);
  if (!ParseColour(argv[2], fills[0].rgb)) {
    std::fprintf(stderr, "look_backdrop: not a colour: %s\n", argv[2]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    Fill f;
    if (!ParseFill(argv[i], f)) {
      std::fprintf(stderr, "look_backdrop: not a rectangle: %s\n", argv[i]);
      return 2;
    }
    fills.push_back(f);
  }

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "look_backdrop: no display\n");
    return 1;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  const xcb_screen_t* s = it.data;
  const std::uint16_t w = s->width_in_pixels, h = s->height_in_pixels;
  fills[0].w = w;
  fills[0].h = h;

  // The picture, drawn once into a pixmap that becomes the window's background.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, s->root_depth, pixmap, s->root, w, h);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  for (const Fill& f : fills) {
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &f.rgb);
    const xcb_rectangle_t r = {std::int16_t(f.x), std::int16_t(f.y), std::uint16_t(f.w),
                               std::uint16_t(f.h)};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &r);
  }

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {pixmap, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, s->root, 0, 0, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  const std::string name = argv[1];
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      std::uint32_t(name.size()), name.data());
  xcb_map_window(c, window);
  const std::uint32_t bottom = XCB_STACK_MODE_BELOW;
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  // Ended by a signal; the server takes the window away with the connection.
  for (;;) pause();
}
