// Reading the screen beneath our own window, on X11 (Qt's own xcb connection).
// [X] Composite: the root's children redirected automatically, asked once per connection
// [X] top-level windows bottom to top, ours skipped (found by climbing parents from `own`),
//     the ones above it kept; unmapped and input-only windows left out
// [X] each window read from its named pixmap (border included, covered parts intact), or
//     from the window itself where the server has no Composite
// [X] bounding shapes clip; 32-bit windows blend over (premultiplied alpha), others copy
// [X] windows hidden under one opaque, unshaped window above them are not read
// [X] root background from _XROOTPMAP_ID, else black
// [X] requests pipelined in three rounds (plus one per level between our window and its
//     top-level); errors (windows vanish mid-walk) come back with the replies, never to
//     Qt's error handler
// [X] no X11 (Wayland, offscreen), XWayland (vcl/qt/XWayland.h) or a refusing server: false,
//     one line on stderr
// [ ] visuals of 8 bits a pixel (colour maps): such windows are left out
#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
// After Qt: Xlib's macros clash with Qt's names. Used for the default screen only.
#include <X11/Xlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vcl/qt/QtOutside.h"
#include "vcl/qt/X11Capture.h"
#include "vcl/qt/XWayland.h"

namespace vcl {

namespace {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The reply to a request, or null when the server answered with an error (which is
// dropped: a window may vanish at any moment).
template <class R, class Cookie>
Reply<R> Get(xcb_connection_t* c, R* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
             Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  R* r = reply(c, cookie, &error);
  std::free(error);
  return Reply<R>(r);
}

bool Succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  std::free(error);
  return error == nullptr;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  bool Contains(const Rect& o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
  }
};
Rect Intersect(const Rect& a, const Rect& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  return {x, y, std::max(right - x, 0), std::max(bottom - y, 0)};
}

void SayOnce(const std::string& line) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "Dravenkel: %s; the lens shows the bare skin.\n", line.c_str());
}

// How to turn the bytes of a Z-format image of one depth and visual into colours.
class PixelReader {
 public:
  PixelReader(const xcb_setup_t* setup, std::uint8_t depth, const xcb_visualtype_t* visual) {
    if (visual == nullptr) return;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
      if (it.data->depth == depth) {
        m_bitsPerPixel = it.data->bits_per_pixel;
        m_pad = it.data->scanline_pad;
      }
    if (m_bitsPerPixel != 16 && m_bitsPerPixel != 24 && m_bitsPerPixel != 32) return;
    m_msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const std::uint32_t rgb = visual->red_mask | visual->green_mask | visual->blue_mask;
    m_channels[0] = Channel(visual->blue_mask);
    m_channels[1] = Channel(visual->green_mask);
    m_channels[2] = Channel(visual->red_mask);
    // The bits a 32-bit visual leaves to no colour hold its alpha.
    m_hasAlpha = depth == 32 && rgb != 0xffffffffu;
    m_alpha = Channel(m_hasAlpha ? ~rgb : 0);
    m_usable = visual->red_mask && visual->green_mask && visual->blue_mask;
  }

  bool Usable() const { return m_usable; }
  // Four bytes a pixel in blue, green, red, alpha (or padding) order: the usual layout,
  // read without decoding.
  bool Plain32() const {
    return m_bitsPerPixel == 32 && !m_msbFirst && m_channels[0].mask == 0xff &&
           m_channels[1].mask == 0xff00 && m_channels[2].mask == 0xff0000 &&
           (!m_hasAlpha || m_alpha.mask == 0xff000000u);
  }
  bool HasAlpha() const { return m_hasAlpha; }
  std::size_t RowBytes(int width) const {
    const std::size_t bits = static_cast<std::size_t>(width) * m_bitsPerPixel;
    return (bits + m_pad - 1) / m_pad * m_pad / 8;
  }

  // Blue, green, red and alpha (255 where the visual has none) of pixel x of a row.
  void Read(const std::uint8_t* row, int x, std::uint8_t out[4]) const {
    const int bytes = m_bitsPerPixel / 8;
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<std::uint32_t>(p[i]) << (8 * (m_msbFirst ? bytes - 1 - i : i));
    for (int c = 0; c < 3; ++c) out[c] = m_channels[c].Value(v);
    out[3] = m_hasAlpha ? m_alpha.Value(v) : 255;
  }

 private:
  struct Channel {
    Channel() = default;
    explicit Channel(std::uint32_t mask)
        : mask(mask),
          shift(mask ? std::countr_zero(mask) : 0),
          max(mask ? mask >> std::countr_zero(mask) : 0) {}
    std::uint8_t Value(std::uint32_t v) const {
      if (max == 0) return 0;
      const std::uint32_t raw = (v & mask) >> shift;
      return static_cast<std::uint8_t>(max == 255 ? raw : (raw * 255 + max / 2) / max);
    }
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
  };

  int m_bitsPerPixel = 0, m_pad = 32;
  bool m_msbFirst = false, m_hasAlpha = false, m_usable = false;
  Channel m_channels[3], m_alpha;
};

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == id) return v.data;
  return nullptr;
}

// A top-level window that shows in the rectangle.
struct Layer {
  xcb_window_t window = 0;
  Rect outer;  // including the border, in root coordinates
  int border = 0;
  std::uint8_t depth = 0;
  xcb_visualid_t visual = 0;
  bool shaped = false;
  bool hidden = false;  // under an opaque window above it
  // Filled by the third round.
  xcb_pixmap_t pixmap = 0;
  xcb_void_cookie_t named{};
  xcb_get_image_cookie_t image{};
  xcb_shape_get_rectangles_cookie_t shape{};
};

// The root background: the pixmap a wallpaper setter named, its size (null where there is
// none, or where windows cover it), and the part of it read.
struct Wallpaper {
  xcb_pixmap_t pixmap = XCB_NONE;
  Reply<xcb_get_geometry_reply_t> geometry;
  Rect part;
  xcb_get_image_cookie_t image{};  // sequence 0: not asked
};

// The connection's capture state: what was asked of the server once, and the composed area.
struct Reader {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_visualid_t rootVisual = 0;
  std::uint8_t rootDepth = 0;
  bool composite = false;
  bool shape = false;
  xcb_atom_t rootPixmapAtom = XCB_NONE;
  std::vector<std::uint8_t> canvas;  // the area on the screen, 3 bytes a pixel, reused

  void Start(xcb_connection_t* connection, int screenNumber) {
    *this = Reader{};
    c = connection;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem > 1; ++i) xcb_screen_next(&it);
    root = it.data->root;
    rootVisual = it.data->root_visual;
    rootDepth = it.data->root_depth;

    // Created when missing, so that a wallpaper set later is still found.
    const auto atom = xcb_intern_atom(c, 0, 13, "_XROOTPMAP_ID");
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
    if (ext && ext->present) {
      // Naming a window's pixmap needs Composite 0.2.
      auto version =
          Get(c, xcb_composite_query_version_reply, xcb_composite_query_version(c, 0, 4));
      if (version && (version->major_version > 0 || version->minor_version >= 2))
        composite = Succeeded(c, xcb_composite_redirect_subwindows_checked(
                                     c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    }
    ext = xcb_get_extension_data(c, &xcb_shape_id);
    shape = ext && ext->present;
    if (auto reply = Get(c, xcb_intern_atom_reply, atom)) rootPixmapAtom = reply->atom;
  }

  // The top-level window (a child of the root) that holds `window`, or 0.
  xcb_window_t TopLevel(xcb_window_t window, Reply<xcb_query_tree_reply_t> tree) {
    for (int depth = 0; tree && depth < 64; ++depth) {
      if (tree->parent == root) return window;
      if (tree->parent == XCB_NONE) return 0;
      window = tree->parent;
      tree = Get(c, xcb_query_tree_reply, xcb_query_tree(c, window));
    }
    return 0;
  }

  void Paint(const Rect& area, const Layer& layer, const xcb_get_image_reply_t& image,
             const Rect& part, const PixelReader& pixels,
             const xcb_shape_get_rectangles_reply_t* shapeReply) {
    const std::size_t rowBytes = pixels.RowBytes(part.w);
    if (static_cast<std::size_t>(xcb_get_image_data_length(&image)) < rowBytes * part.h) return;
    const std::uint8_t* data = xcb_get_image_data(&image);
    // Which pixels of the part the bounding shape keeps.
    std::vector<std::uint8_t> keep;
    if (shapeReply) {
      keep.assign(static_cast<std::size_t>(part.w) * part.h, 0);
      const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(shapeReply);
      const int n = xcb_shape_get_rectangles_rectangles_length(shapeReply);
      const int originX = layer.outer.x + layer.border, originY = layer.outer.y + layer.border;
      for (int i = 0; i < n; ++i) {
        const Rect kept =
            Intersect(part, {originX + r[i].x, originY + r[i].y, r[i].width, r[i].height});
        for (int y = kept.y; y < kept.y + kept.h; ++y)
          std::memset(&keep[(y - part.y) * part.w + (kept.x - part.x)], 1, kept.w);
      }
    }
    for (int y = 0; y < part.h; ++y) {
      const std::uint8_t* row = data + y * rowBytes;
      std::uint8_t* out =
          canvas.data() +
          3 * ((static_cast<std::size_t>(part.y - area.y + y) * area.w) + (part.x - area.x));
      const bool plain = pixels.Plain32();
      for (int x = 0; x < part.w; ++x, out += 3) {
        if (!keep.empty() && !keep[y * part.w + x]) continue;
        std::uint8_t decoded[4];
        const std::uint8_t* p = row + 4 * x;
        if (!plain) {
          pixels.Read(row, x, decoded);
          p = decoded;
        }
        if (!pixels.HasAlpha()) {
          std::memcpy(out, p, 3);
          continue;
        }
        // Premultiplied: the window's colour plus what lies beneath, dimmed by its alpha.
        for (int ch = 0; ch < 3; ++ch)
          out[ch] = static_cast<std::uint8_t>(
              std::min(255, p[ch] + (out[ch] * (255 - p[3]) + 127) / 255));
      }
    }
  }

  // Round one: the stack of top-level windows, the screen's size, our own window's parent,
  // the wallpaper's pixmap. Each reply is null where the server refused.
  struct Stack {
    Reply<xcb_query_tree_reply_t> tree;
    Reply<xcb_get_geometry_reply_t> rootGeometry;
    Reply<xcb_query_tree_reply_t> ownTree;
    Reply<xcb_get_property_reply_t> wallpaper;
  };
  Stack ReadStack(xcb_window_t own) {
    const auto treeCookie = xcb_query_tree(c, root);
    const auto rootGeometryCookie = xcb_get_geometry(c, root);
    xcb_query_tree_cookie_t ownTreeCookie{};
    if (own) ownTreeCookie = xcb_query_tree(c, own);
    xcb_get_property_cookie_t wallpaperCookie{};
    if (rootPixmapAtom)
      wallpaperCookie = xcb_get_property(c, 0, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1);
    Stack stack;
    stack.tree = Get(c, xcb_query_tree_reply, treeCookie);
    stack.rootGeometry = Get(c, xcb_get_geometry_reply, rootGeometryCookie);
    if (own) stack.ownTree = Get(c, xcb_query_tree_reply, ownTreeCookie);
    if (rootPixmapAtom) stack.wallpaper = Get(c, xcb_get_property_reply, wallpaperCookie);
    return stack;
  }

  // The pixmap _XROOTPMAP_ID names, or XCB_NONE.
  static xcb_pixmap_t WallpaperPixmap(const xcb_get_property_reply_t* property) {
    xcb_pixmap_t pixmap = XCB_NONE;
    if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4)
      std::memcpy(&pixmap, xcb_get_property_value(property), 4);
    return pixmap;
  }

  // The requests of round two for the top-level windows, in stacking order.
  struct WindowRequests {
    const xcb_window_t* children = nullptr;
    int count = 0;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    std::vector<xcb_shape_query_extents_cookie_t> extents;  // empty without Shape
  };
  // Round two, sent: every top-level window's state, place and shape.
  WindowRequests AskForWindows(const xcb_query_tree_reply_t& tree) {
    WindowRequests asked;
    asked.children = xcb_query_tree_children(&tree);
    asked.count = xcb_query_tree_children_length(&tree);
    asked.attributes.resize(asked.count);
    asked.geometries.resize(asked.count);
    asked.extents.resize(shape ? asked.count : 0);
    for (int i = 0; i < asked.count; ++i) {
      asked.attributes[i] = xcb_get_window_attributes(c, asked.children[i]);
      asked.geometries[i] = xcb_get_geometry(c, asked.children[i]);
      if (shape) asked.extents[i] = xcb_shape_query_extents(c, asked.children[i]);
    }
    return asked;
  }

  // Round two, answered: the windows that show in the area, bottom to top, leaving out
  // `skipped`, unmapped and input-only windows, and windows that vanished.
  std::vector<Layer> CollectLayers(const WindowRequests& asked, xcb_window_t skipped,
                                   const Rect& area) {
    std::vector<Layer> layers;
    for (int i = 0; i < asked.count; ++i) {
      auto a = Get(c, xcb_get_window_attributes_reply, asked.attributes[i]);
      auto g = Get(c, xcb_get_geometry_reply, asked.geometries[i]);
      Reply<xcb_shape_query_extents_reply_t> e;
      if (shape) e = Get(c, xcb_shape_query_extents_reply, asked.extents[i]);
      if (!a || !g || asked.children[i] == skipped || a->map_state != XCB_MAP_STATE_VIEWABLE ||
          a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        continue;
      Layer layer;
      layer.window = asked.children[i];
      layer.border = g->border_width;
      layer.outer = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
      layer.depth = g->depth;
      layer.visual = a->visual;
      layer.shaped = e && e->bounding_shaped;
      if (!Intersect(layer.outer, area).Empty()) layers.push_back(layer);
    }
    return layers;
  }

  // A window whose part of the area lies wholly under one opaque, unshaped window above it
  // is never seen; nor is the wallpaper under one that covers the whole area (its geometry is
  // dropped then).
  static void MarkCovered(std::vector<Layer>& layers, const Rect& area, Wallpaper& wallpaper) {
    auto hides = [&](std::size_t above, const Rect& part) {
      const Layer& l = layers[above];
      return !l.shaped && l.depth != 32 && l.outer.Contains(part);
    };
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const Rect part = Intersect(layers[i].outer, area);
      for (std::size_t j = i + 1; j < layers.size() && !layers[i].hidden; ++j)
        layers[i].hidden = hides(j, part);
    }
    for (std::size_t j = 0; j < layers.size() && wallpaper.geometry; ++j)
      if (hides(j, area)) wallpaper.geometry.reset();
  }

  // Round three, sent: the pixels of the wallpaper (where its depth is the root's) and of
  // every window that shows, with the bounding shapes of the shaped ones.
  void AskForPixels(std::vector<Layer>& layers, const Rect& area, Wallpaper& wallpaper) {
    if (wallpaper.geometry && wallpaper.geometry->depth == rootDepth) {
      wallpaper.part =
          Intersect(area, {0, 0, wallpaper.geometry->width, wallpaper.geometry->height});
      if (!wallpaper.part.Empty())
        wallpaper.image =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, wallpaper.pixmap, wallpaper.part.x,
                          wallpaper.part.y, wallpaper.part.w, wallpaper.part.h, ~0u);
    }
    for (Layer& layer : layers) {
      if (layer.hidden) continue;
      const Rect part = Intersect(layer.outer, area);
      if (composite) {
        layer.pixmap = xcb_generate_id(c);
        layer.named = xcb_composite_name_window_pixmap_checked(c, layer.window, layer.pixmap);
        layer.image =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, layer.pixmap, part.x - layer.outer.x,
                          part.y - layer.outer.y, part.w, part.h, ~0u);
      } else {
        layer.image = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, layer.window,
                                    part.x - layer.outer.x - layer.border,
                                    part.y - layer.outer.y - layer.border, part.w, part.h, ~0u);
      }
      if (layer.shaped)
        layer.shape = xcb_shape_get_rectangles(c, layer.window, XCB_SHAPE_SK_BOUNDING);
    }
  }

  // Round three, answered for the wallpaper: its pixels on the canvas, if asked and given.
  void PaintWallpaper(const Rect& area, const Wallpaper& wallpaper) {
    if (!wallpaper.image.sequence) return;
    if (auto image = Get(c, xcb_get_image_reply, wallpaper.image)) {
      const xcb_setup_t* setup = xcb_get_setup(c);
      const PixelReader pixels(setup, image->depth, FindVisual(setup, rootVisual));
      if (pixels.Usable()) Paint(area, Layer{}, *image, wallpaper.part, pixels, nullptr);
    }
  }

  // Round three, answered for the windows: each one's pixels over the canvas, bottom to top;
  // the named pixmaps freed again.
  void PaintLayers(const Rect& area, const std::vector<Layer>& layers) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (const Layer& layer : layers) {
      if (layer.hidden) continue;
      auto image = Get(c, xcb_get_image_reply, layer.image);
      Reply<xcb_shape_get_rectangles_reply_t> shapeReply;
      if (layer.shaped) shapeReply = Get(c, xcb_shape_get_rectangles_reply, layer.shape);
      if (composite && Succeeded(c, layer.named)) xcb_free_pixmap(c, layer.pixmap);
      // A shaped window whose shape is gone has vanished: leave it out.
      if (!image || (layer.shaped && !shapeReply)) continue;
      const PixelReader pixels(setup, image->depth, FindVisual(setup, layer.visual));
      if (pixels.Usable())
        Paint(area, layer, *image, Intersect(layer.outer, area), pixels, shapeReply.get());
    }
  }

  // The canvas (the area) into dest, whose first pixel is wanted's corner.
  void CopyOut(const Rect& area, const Rect& wanted, std::uint8_t* dest,
               std::ptrdiff_t stride) const {
    for (int y = 0; y < area.h; ++y)
      std::memcpy(dest + (area.y - wanted.y + y) * stride + 3 * (area.x - wanted.x),
                  canvas.data() + 3 * static_cast<std::size_t>(y) * area.w, 3 * area.w);
  }

  bool Capture(xcb_window_t own, const Rect& wanted, std::uint8_t* dest, std::ptrdiff_t stride) {
    Stack stack = ReadStack(own);
    if (!stack.tree || !stack.rootGeometry) {
      SayOnce("the X server does not show its windows");
      return false;
    }
    const Rect area =
        Intersect(wanted, {0, 0, stack.rootGeometry->width, stack.rootGeometry->height});
    if (area.Empty()) return true;
    const xcb_window_t skipped = own ? TopLevel(own, std::move(stack.ownTree)) : 0;
    Wallpaper wallpaper;
    wallpaper.pixmap = WallpaperPixmap(stack.wallpaper.get());

    const WindowRequests asked = AskForWindows(*stack.tree);
    xcb_get_geometry_cookie_t wallpaperGeometry{};
    if (wallpaper.pixmap) wallpaperGeometry = xcb_get_geometry(c, wallpaper.pixmap);
    std::vector<Layer> layers = CollectLayers(asked, skipped, area);
    if (wallpaper.pixmap) wallpaper.geometry = Get(c, xcb_get_geometry_reply, wallpaperGeometry);

    MarkCovered(layers, area, wallpaper);
    AskForPixels(layers, area, wallpaper);
    canvas.assign(3 * static_cast<std::size_t>(area.w) * area.h, 0);
    PaintWallpaper(area, wallpaper);
    PaintLayers(area, layers);
    xcb_flush(c);
    if (xcb_connection_has_error(c)) {
      SayOnce("the connection to the X server broke");
      return false;
    }
    CopyOut(area, wanted, dest, stride);
    return true;
  }
};

}  // namespace

bool CaptureBeneathX11(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                       std::ptrdiff_t stride) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (c == nullptr) {
    const QString platform = qGuiApp ? QGuiApplication::platformName() : QString("no");
    SayOnce("the screen cannot be read on the \"" + platform.toStdString() +
            "\" platform (it needs X11)");
    return false;
  }
  if (xcb_connection_has_error(c)) {
    SayOnce("the connection to the X server broke");
    return false;
  }
  static Reader reader;
  static bool xwayland = false;
  if (reader.c != c) {
    reader.Start(c, x11->display() ? XDefaultScreen(x11->display()) : 0);
    xwayland = IsXWayland(c, reader.root);
  }
  if (xwayland) {
    SayOnce(
        "the screen cannot be read through XWayland (its X server holds no pixels of the "
        "Wayland desktop)");
    return false;
  }
  if (w <= 0 || h <= 0 || dest == nullptr) return true;
  return reader.Capture(static_cast<xcb_window_t>(own), {x, y, w, h}, dest, stride);
}

bool QtOutside::CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                              std::ptrdiff_t stride) {
  return CaptureBeneathX11(own, x, y, w, h, dest, stride);
}

}  // namespace vcl
