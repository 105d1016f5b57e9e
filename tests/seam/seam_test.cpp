/*
 * Checks which object vcl::outside() hands out and how it behaves, with a test double and with the
 * system one. A TestOutside replaces the system object for as long as it lives, so scope decides
 * which of them a call reaches. The double replays scripted answers and records calls, which Texts
 * and Count read back.
 */
#include <gtest/gtest.h>

#include "vcl/Outside.h"
#include "vcl/testing/TestOutside.h"

namespace {

TEST(Seam, TestDoubleInstallsItselfAndPutsBackTheSystemOne) {
  EXPECT_FALSE(vcl::OutsideInstalled());
  {
    vcl::TestOutside fake;
    fake.processors = 1;
    EXPECT_EQ(&vcl::outside(), &fake);
    EXPECT_EQ(vcl::outside().ProcessorCount(), 1u);
    vcl::outside().RequestShutdown("bye");
    EXPECT_EQ(fake.Texts("Shutdown"), std::vector<std::string>{"bye"});
  }
  EXPECT_FALSE(vcl::OutsideInstalled());
  EXPECT_GE(vcl::outside().ProcessorCount(), 1u);
}

TEST(Seam, ScriptedDialogAnswersComeInOrderThenNone) {
  vcl::TestOutside fake;
  fake.dialogAnswers = {vcl::mrNo, vcl::mrYes};
  auto ask = [] {
    return vcl::outside().MessageDlg("q", vcl::mtWarning, vcl::MsgButtons({vcl::mbYes, vcl::mbNo}));
  };
  EXPECT_EQ(ask(), vcl::mrNo);
  EXPECT_EQ(ask(), vcl::mrYes);
  // Two answers were scripted, so the third call finds none left and is still counted below.
  EXPECT_EQ(ask(), vcl::mrNone);
  EXPECT_EQ(fake.Count("MessageDlg"), 3);
}

TEST(Seam, SystemOutsideReadsTheRealExecutableAndConfigHome) {
  vcl::Outside& sys = vcl::outside();
  EXPECT_NE(sys.ExeName().find("seam_test"), std::string::npos);
  EXPECT_FALSE(sys.ConfigHome().empty());
  vcl::TLocalTime t = sys.Now();
  EXPECT_GE(t.Year, 2024);
}

}  // namespace
