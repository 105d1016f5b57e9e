// Reading the screen beneath our window, in a real X server (run under xvfb-run), and its
// refusal where there is no X11 (run with the offscreen platform).
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vcl/qt/X11Capture.h"

namespace {

bool OnX11() {
  return QGuiApplication::platformName() == "xcb";
}

// The desktop under test, made on a connection of its own (a separate client, as other
// programs' windows are).
class Desktop {
 public:
  Desktop() {
    m_connection = xcb_connect(nullptr, &m_screenNumber);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < m_screenNumber; ++i) xcb_screen_next(&it);
    m_screen = it.data;
  }
  ~Desktop() {
    for (xcb_window_t w : m_made) xcb_destroy_window(m_connection, w);
    xcb_delete_property(m_connection, m_screen->root, Atom("_XROOTPMAP_ID"));
    Sync();
    xcb_disconnect(m_connection);
  }

  // A plain window filled with `rgb` (0xRRGGBB), mapped on top of the stack unless told not
  // to; parent 0 is the root.
  xcb_window_t Window(int x, int y, int w, int h, std::uint32_t rgb, bool map = true,
                      xcb_window_t parent = 0, int border = 0, std::uint32_t borderRgb = 0) {
    const xcb_window_t id = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {rgb, borderRgb, 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, parent ? parent : m_screen->root, x,
                      y, w, h, border, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (map) xcb_map_window(m_connection, id);
    m_made.push_back(id);
    Sync();
    return id;
  }

  // A 32-bit window with premultiplied ARGB `argb`, or 0 where the server has no such visual.
  xcb_window_t TranslucentWindow(int x, int y, int w, int h, std::uint32_t argb) {
    xcb_visualid_t visual = 0;
    for (auto d = xcb_screen_allowed_depths_iterator(m_screen); d.rem; xcb_depth_next(&d))
      if (d.data->depth == 32 && d.data->visuals_len > 0)
        visual = xcb_depth_visuals(d.data)[0].visual_id;
    if (!visual) return 0;
    const xcb_colormap_t colormap = xcb_generate_id(m_connection);
    xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, colormap, m_screen->root, visual);
    const xcb_window_t id = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {argb, 0, 1, colormap};
    xcb_create_window(
        m_connection, 32, id, m_screen->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
        values);
    xcb_map_window(m_connection, id);
    m_made.push_back(id);
    Sync();
    return id;
  }

  // Keeps only the given rectangle (window coordinates) of the window's bounding shape.
  void ShapeTo(xcb_window_t w, xcb_rectangle_t kept) {
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 1, &kept);
    Sync();
  }

  // Sets a wallpaper of one colour as desktop programs do: a root-sized pixmap named by the
  // root's _XROOTPMAP_ID.
  void Wallpaper(std::uint32_t rgb) {
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_screen->root_depth, pixmap, m_screen->root,
                      m_screen->width_in_pixels, m_screen->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t all = {0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};
    xcb_poly_fill_rectangle(m_connection, pixmap, gc, 1, &all);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root, Atom("_XROOTPMAP_ID"),
                        XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    Sync();
  }

  void Destroy(xcb_window_t w) {
    xcb_destroy_window(m_connection, w);
    Sync();
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
  }
  void Sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }

  xcb_connection_t* m_connection = nullptr;
  int m_screenNumber = 0;
  xcb_screen_t* m_screen = nullptr;
  std::vector<xcb_window_t> m_made;
};

// A captured rectangle of the screen.
struct Shot {
  int x, y, w, h;
  std::vector<std::uint8_t> bgr;
  Shot(int x, int y, int w, int h) : x(x), y(y), w(w), h(h), bgr(3 * w * h, 0xab) {}
  bool Take(std::uintptr_t own) {
    return vcl::CaptureBeneathX11(own, x, y, w, h, bgr.data(), 3 * w);
  }
  // The colour at screen (sx, sy) as 0xRRGGBB.
  std::uint32_t At(int sx, int sy) const {
    const std::uint8_t* p = &bgr[3 * ((sy - y) * w + (sx - x))];
    return p[2] << 16 | p[1] << 8 | p[0];
  }
  int Count(std::uint32_t rgb) const {
    int n = 0;
    for (int sy = y; sy < y + h; ++sy)
      for (int sx = x; sx < x + w; ++sx) n += At(sx, sy) == rgb;
    return n;
  }
};

// A Qt window of one colour.
class PlainWindow : public QRasterWindow {
 public:
  explicit PlainWindow(std::uint32_t rgb) : m_colour(QRgb(rgb)) {
    setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour);
  }

 private:
  QColor m_colour;
};

constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00,
                        kMagenta = 0xff00ff, kOrange = 0xff8000, kWhite = 0xffffff,
                        kTeal = 0x008080, kUntouched = 0xababab;

// True once a compositing manager owns the screen's compositing selection; waits up to 5 s.
bool CompositorRunning() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
  bool owned = false;
  for (int i = 0; atom && i < 100 && !owned; ++i) {
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned) QThread::msleep(50);
  }
  std::free(atom);
  xcb_disconnect(c);
  return owned;
}

// DRAVENKEL_TEST_COMPOSITOR=1: the run is meant to have a compositor (with_picom.sh).
class X11Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (OnX11() && std::getenv("DRAVENKEL_TEST_COMPOSITOR"))
      m_compositorMissing = !CompositorRunning();
  }
  void SetUp() override {
    if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    ASSERT_FALSE(m_compositorMissing) << "the compositor did not start";
  }
  static inline bool m_compositorMissing = false;
};

// Our window (given by a child of it) lies over three windows, one of them shaped; another
// window lies above ours. The capture shows the three beneath, the one above, never ours.
TEST_F(X11Capture, ShowsWhatLiesBeneathOurWindowOnly) {
  Desktop desktop;
  desktop.Window(100, 100, 300, 200, kRed);
  desktop.Window(250, 150, 300, 200, kGreen);
  desktop.Window(330, 375, 15, 10, kOrange);  // wholly under the shaped window's outline
  const xcb_window_t shaped = desktop.Window(150, 300, 200, 100, kBlue);
  desktop.ShapeTo(shaped, {0, 0, 100, 100});  // its left half only
  desktop.Window(600, 100, 50, 50, kWhite, /*map=*/false);
  const xcb_window_t ours = desktop.Window(90, 90, 500, 400, kMagenta);
  const xcb_window_t ourChild = desktop.Window(10, 10, 100, 100, kMagenta, true, ours);
  desktop.Window(400, 320, 50, 40, kYellow);

  Shot shot(80, 80, 560, 420);
  ASSERT_TRUE(shot.Take(ourChild));
  const struct {
    int x, y;
    std::uint32_t rgb;
    const char* what;
  } expected[] = {
      {85, 85, 0x000000, "bare root: black"},
      {150, 150, kRed, "lowest window"},
      {300, 200, kGreen, "overlapping it"},
      {200, 390, kBlue, "kept half of the shaped window"},
      {300, 340, kGreen, "through the shaped-out half"},
      {320, 390, 0x000000, "through the shaped-out half to the root"},
      {335, 380, kOrange, "through the shaped-out half to a window"},
      {420, 340, kYellow, "window above ours"},
      {620, 120, 0x000000, "unmapped window left out"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(shot.At(e.x, e.y), e.rgb) << e.what << " at " << e.x << "," << e.y;
  EXPECT_EQ(shot.Count(kMagenta), 0);
  EXPECT_EQ(shot.Count(kWhite), 0);

  // Without an own window, ours is what shows.
  ASSERT_TRUE(shot.Take(0));
  EXPECT_EQ(shot.At(150, 150), kMagenta);
  EXPECT_EQ(shot.At(420, 340), kYellow);
}

TEST_F(X11Capture, BordersWallpaperAndTranslucentWindows) {
  Desktop desktop;
  desktop.Wallpaper(kTeal);
  desktop.Window(100, 100, 200, 100, kRed, true, 0, /*border=*/5, kOrange);
  desktop.Window(320, 130, 10, 10, kBlue);  // wholly under the glass
  const xcb_window_t glass = desktop.TranslucentWindow(250, 120, 100, 50, 0x80808080);

  Shot shot(50, 50, 400, 200);
  ASSERT_TRUE(shot.Take(0));
  EXPECT_EQ(shot.At(60, 60), kTeal);
  EXPECT_EQ(shot.At(102, 150), kOrange);  // border
  EXPECT_EQ(shot.At(150, 150), kRed);
  if (glass) {
    // Half-white premultiplied over red and over the wallpaper.
    EXPECT_EQ(shot.At(280, 140), 0xff8080u);
    EXPECT_EQ(shot.At(340, 140), 0x80c0c0u);
    EXPECT_EQ(shot.At(325, 135), 0x8080ffu);
  }
}

TEST_F(X11Capture, WritesOnlyWhatIsOnTheScreen) {
  Desktop desktop;
  desktop.Window(1000, 740, 24, 28, kGreen);
  Shot shot(1000, 740, 50, 50);  // the screen is 1024 x 768
  ASSERT_TRUE(shot.Take(0));
  EXPECT_EQ(shot.Count(kGreen), 24 * 28);
  EXPECT_EQ(shot.Count(kUntouched), 50 * 50 - 24 * 28);

  Shot off(2000, 2000, 10, 10);
  ASSERT_TRUE(off.Take(0));
  EXPECT_EQ(off.Count(kUntouched), 100);
}

// Our window as the program has it: a Qt top-level window, given by its id.
TEST_F(X11Capture, LeavesOutOurQtWindow) {
  Desktop desktop;
  desktop.Window(300, 300, 100, 100, kRed);
  PlainWindow ours(kMagenta);
  ours.setGeometry(250, 250, 200, 200);
  ours.show();
  // Until the window shows on the screen, there to be left out.
  Shot shot(240, 240, 220, 220);
  QElapsedTimer waited;
  waited.start();
  do {
    QCoreApplication::processEvents();
    QThread::msleep(5);
    ASSERT_TRUE(shot.Take(0));
  } while (shot.At(350, 350) != kMagenta && waited.elapsed() < 5000);
  ASSERT_EQ(shot.At(350, 350), kMagenta);

  ASSERT_TRUE(shot.Take(ours.winId()));
  EXPECT_EQ(shot.At(350, 350), kRed);
  EXPECT_EQ(shot.At(260, 260), 0x000000u);
  EXPECT_EQ(shot.Count(kMagenta), 0);
}

// A window that vanished (or never was) as our own leaves nothing out and breaks nothing.
TEST_F(X11Capture, VanishedOwnWindow) {
  Desktop desktop;
  desktop.Window(100, 100, 100, 100, kRed);
  const xcb_window_t gone = desktop.Window(100, 100, 100, 100, kBlue);
  desktop.Destroy(gone);
  Shot shot(90, 90, 50, 50);
  for (std::uintptr_t own : {std::uintptr_t(gone), std::uintptr_t(0x7fffffff)}) {
    ASSERT_TRUE(shot.Take(own));
    EXPECT_EQ(shot.At(120, 120), kRed);
  }
}

// Without X11 the screen cannot be read: false, the image untouched, one line on stderr.
TEST(NoX11, RefusesOnceOnStderrAndLeavesTheImage) {
  if (OnX11()) GTEST_SKIP() << "runs on a platform without X11";
  Shot shot(0, 0, 20, 20);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shot.Take(0));
  EXPECT_FALSE(shot.Take(0));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shot.Count(kUntouched), 400);
  EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
