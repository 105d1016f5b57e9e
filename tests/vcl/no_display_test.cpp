// Without a reachable display the application reports why instead of aborting. Runs in its
// own process: no Qt application may exist yet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "vcl/Forms.h"

namespace {

TEST(NoDisplay, InitializeAndNewFormsReportAClearErrorAndCreateNothing) {
  struct Case {
    const char* display;  // nullptr: not set
    const char* wayland;  // WAYLAND_DISPLAY; nullptr: not set
    const char* message;
  };
  // A Wayland display that cannot be reached leaves the choice to X11, as Qt does.
  const Case cases[] = {
      {nullptr, nullptr, "No desktop display to show the window on (DISPLAY is not set)."},
      {":54321", nullptr, "Cannot open the display \":54321\"."},
      {":54321", "no-such-wayland-display", "Cannot open the display \":54321\"."},
      {nullptr, "no-such-wayland-display",
       "Cannot open the Wayland display \"no-such-wayland-display\", and DISPLAY is not set."},
  };
  unsetenv("QT_QPA_PLATFORM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
    if (c.wayland)
      setenv("WAYLAND_DISPLAY", c.wayland, 1);
    else
      unsetenv("WAYLAND_DISPLAY");
    try {
      vcl::Application->Initialize();
      ADD_FAILURE() << "Initialize went on without a display";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    vcl::TForm* form = nullptr;
    EXPECT_THROW(vcl::Application->CreateForm(form), vcl::Exception);
    EXPECT_EQ(form, nullptr);
  }
}

}  // namespace
