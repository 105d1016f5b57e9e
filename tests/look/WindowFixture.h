#pragma once
// The main window without a display, for the look tests: the application's form fixture
// with the workers quiet (their counters stay as the test sets them) and a desktop double
// whose capture draws a pattern chosen by the test, or throws.
#include <functional>
#include <string>
#include <vector>

#include "tests/app/FormFixture.h"
#include "ui/Pictures.h"
#include "vcl/testing/FormDriver.h"

namespace looktest {

// The desktop as the test wants it: screen pixel (x, y) has the colour pattern(x, y).
class Desktop : public apptest::Outside {
 public:
  std::function<vcl::TColor(int x, int y)> pattern;
  bool captureThrows = false;

  bool CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                     std::ptrdiff_t stride) override {
    const bool ok = vcl::TestOutside::CaptureScreen(own, x, y, w, h, dest, stride);
    if (captureThrows) throw vcl::Exception("the screen went away");
    if (!ok || !pattern) return ok;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) Paint(dest + row * stride + 3 * col, x + col, y + row);
    return true;
  }

  // Writes pattern(x, y) as blue, green, red bytes at p.
  void Paint(std::uint8_t* p, int x, int y) const {
    const vcl::TColor c = pattern(x, y);
    p[0] = std::uint8_t(vcl::ColorBlue(c));
    p[1] = std::uint8_t(vcl::ColorGreen(c));
    p[2] = std::uint8_t(vcl::ColorRed(c));
  }
};

class WindowTest : public apptest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The fixture's private folders and one processor, for the double in force.
    m_desktop.exeName = outside.exeName;
    m_desktop.configHome = outside.configHome;
    m_desktop.processors = outside.processors;
  }
  // The window made as the entry point makes it, shown once (centred on the 1024 x 768
  // screen of the double), its workers quiet.
  TForm1& Start() {
    TForm1& f = Create();
    QuietWorkers();
    f.Show();
    return f;
  }
  Desktop& desktop() { return m_desktop; }
  std::vector<std::string> Captures() const { return m_desktop.Texts("Capture"); }

 private:
  // Replaces the fixture's plain double while the test runs (it installs itself).
  Desktop m_desktop;
};

// A copy of a bitmap's pixel rows, for comparisons.
inline std::vector<std::uint8_t> Pixels(vcl::TBitmap& b) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < b.Height(); ++y)
    bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + 3 * b.Width());
  return bytes;
}

}  // namespace looktest
