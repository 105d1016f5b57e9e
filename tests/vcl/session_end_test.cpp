// The signals that end a session, reaching a running application: the first closes the main
// form through the normal path (OnHide, the loop ends, OnDestroy); the same signal again ends
// the process at once; one ignored at start stays ignored. Every case runs in a process of
// its own (a death test), since the signals' state lasts as long as the process.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/vcl/GuiTest.h"
#include "vcl/ExtCtrls.h"

namespace {

using namespace vcl;

void Say(const char* what) {
  std::fprintf(stderr, "[%s]", what);
}

// The main form: runs `tick` at its first timer tick, and `destroying` in OnDestroy. What
// happens to it goes to stderr, where the death test's pattern reads it.
class TEndingForm : public TForm {
 public:
  explicit TEndingForm(TComponent* owner) : TForm(owner) {
    SetBounds(0, 0, 100, 60);
    auto* timer = new TTimer(this);
    timer->SetInterval(10);
    timer->OnTimer = [timer](TObject*) {
      timer->SetEnabled(false);
      tick();
    };
    OnHide = [](TObject*) { Say("hidden"); };
    OnDestroy = [](TObject*) {
      Say("destroyed");
      if (destroying) destroying();
    };
  }
  static inline std::function<void()> tick, destroying;
};
TEndingForm* EndingForm = nullptr;

// Runs the application with the form as its main form; exits with status 0 once Run returns.
[[noreturn]] void RunApplication(std::function<void()> tick, std::function<void()> destroying) {
  TestOutside outside;
  Application->Initialize();
  TEndingForm::tick = std::move(tick);
  TEndingForm::destroying = std::move(destroying);
  Application->CreateForm(EndingForm);
  Application->Run();
  Say("run returned");
  std::_Exit(0);
}

void SendToProcess(int signal) {
  kill(getpid(), signal);
}

class SessionEndTest : public testing::Test {
 protected:
  SessionEndTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SessionEndTest, EachEndingSignalClosesTheMainFormAndRunEndsInOrder) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(RunApplication([signal] { SendToProcess(signal); }, {}), testing::ExitedWithCode(0),
                "\\[hidden\\]\\[destroyed\\]\\[run returned\\]")
        << strsignal(signal);
  }
}

TEST_F(SessionEndTest, TheSameSignalAgainWhileEndingTakesItsDefaultActionAtOnce) {
  struct Case {
    int first, again;
    std::function<bool(int)> ends;
    const char* output;
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, testing::KilledBySignal(SIGTERM), "\\[destroyed\\]$"},
      {SIGINT, SIGINT, testing::KilledBySignal(SIGINT), "\\[destroyed\\]$"},
      // logind ends a session's processes with SIGTERM and SIGHUP together.
      {SIGTERM, SIGHUP, testing::ExitedWithCode(0), "\\[destroyed\\]\\[run returned\\]"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(RunApplication([&c] { SendToProcess(c.first); }, [&c] { SendToProcess(c.again); }),
                c.ends, c.output)
        << strsignal(c.first) << ", then " << strsignal(c.again);
  }
}

TEST_F(SessionEndTest, ASignalIgnoredWhenTheProgramStartedStaysIgnored) {
  // As under nohup; the form closes itself after the signal had its chance.
  const auto tick = [] {
    SendToProcess(SIGHUP);
    Application->ProcessMessages();
    Say(EndingForm->Visible() ? "still shown" : "closed");
    EndingForm->Close();
  };
  EXPECT_EXIT(RunApplication(tick, {}), testing::ExitedWithCode(0),
              "\\[hidden\\]\\[closed\\]\\[destroyed\\]\\[run returned\\]$");
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        RunApplication(tick, {});
      },
      testing::ExitedWithCode(0),
      "\\[still shown\\]\\[hidden\\]\\[destroyed\\]\\[run returned\\]$");
}

}  // namespace
