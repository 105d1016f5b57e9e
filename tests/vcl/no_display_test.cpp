// Without a reachable display the application reports why instead of aborting. Runs in its
// own process: no Qt application may exist yet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "vcl/Forms.h"

namespace {

TEST(NoDisplay, InitializeAndNewFormsReportAClearErrorAndCreateNothing) {
  struct Case {
    const char* display;  // nullptr: not set
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "No desktop display to show the window on (DISPLAY is not set)."},
      {":54321", "Cannot open the display \":54321\"."},
  };
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  for (const Case& c : cases) {
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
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
