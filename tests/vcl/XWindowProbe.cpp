/*
 * Asks the X server about a window or a pixel, and clicks through a shell command. ProbeXWindow
 * and ScreenPixel open their own display connection through Open and close it on return, so they
 * see only what the server has already been told and keep nothing between calls. A test must let
 * its window's requests reach the server before it probes.
 */
#include "tests/vcl/XWindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vcltest {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr Open() {
  DisplayPtr d(XOpenDisplay(nullptr), XCloseDisplay);
  if (!d) throw std::runtime_error("cannot open the X display");
  return d;
}

}  // namespace

XWindowFacts ProbeXWindow(std::uintptr_t id) {
  DisplayPtr d = Open();
  XWindowFacts facts;
  Window w = Window(id);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d.get(), w, &attributes)) return facts;
  // IsViewable needs the window's ancestors mapped too, so a mapped window in an unmapped parent
  // counts as not mapped.
  facts.mapped = attributes.map_state == IsViewable;
  Window child;
  XTranslateCoordinates(d.get(), w, DefaultRootWindow(d.get()), 0, 0, &facts.rootX, &facts.rootY,
                        &child);
  int count = 0, ordering = 0;
  if (XRectangle* r = XShapeGetRectangles(d.get(), w, ShapeBounding, &count, &ordering)) {
    for (int i = 0; i < count; ++i)
      facts.shape.push_back({r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
    XFree(r);
  }
  // Xlib hands out format 32 items as longs, whatever their size, hence the cast. A property of
  // another type arrives with no items, so `use` must check the count.
  auto property = [&](const char* name, Atom type, auto&& use) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d.get(), w, XInternAtom(d.get(), name, False), 0, 64, False, type,
                           &actual, &format, &items, &after, &data) == Success &&
        data) {
      if (format == 32) use(reinterpret_cast<unsigned long*>(data), items);
      XFree(data);
    }
  };
  property("_NET_WM_WINDOW_OPACITY", XA_CARDINAL, [&](unsigned long* v, unsigned long n) {
    // Cut to 32 bits so that full opacity, 0xFFFFFFFF, reads as 4294967295 where long has 64 bits,
    // and not as the -1 that means unset.
    if (n) facts.opacity = long(std::uint32_t(v[0]));
  });
  Atom above = XInternAtom(d.get(), "_NET_WM_STATE_ABOVE", False);
  property("_NET_WM_STATE", XA_ATOM, [&](unsigned long* v, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i) facts.above |= Atom(v[i]) == above;
  });
  return facts;
}

vcl::TColor ScreenPixel(int x, int y) {
  DisplayPtr d = Open();
  XImage* image = XGetImage(d.get(), DefaultRootWindow(d.get()), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return vcl::clNone;
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return vcl::ColorFromRGB(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

bool ClickScreen(int x, int y) {
  std::string command =
      "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  return std::system(command.c_str()) == 0;
}

}  // namespace vcltest
