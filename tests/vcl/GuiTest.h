#pragma once
// A test with the seam's double installed before the application is initialised, so that no
// dialog, sound or shutdown reaches the desktop, and a form built from the library's classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/testing/FormDriver.h"
#include "vcl/testing/TestOutside.h"

namespace vcltest {

class GuiTest : public testing::Test {
 protected:
  GuiTest() {
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Dravenkel");
  }
  vcl::TestOutside outside;  // constructed before the constructor's body runs
};

// A form that owns its controls and is deleted (OnDestroy included) at the end of a test.
struct FormDeleter {
  void operator()(vcl::TForm* f) const { f->Free(); }
};
using FormPtr = std::unique_ptr<vcl::TForm, FormDeleter>;

inline FormPtr NewForm(int width, int height, vcl::TColor color = vcl::clBlack) {
  FormPtr form(new vcl::TForm(nullptr));
  form->SetBorderStyle(vcl::bsNone);
  form->SetBounds(0, 0, width, height);
  form->SetColor(color);
  return form;
}

// Records what happens, in order.
struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& s) { lines.push_back(s); }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

}  // namespace vcltest
