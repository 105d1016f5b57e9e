// The stop requests of a run without a window, with the real signals sent to this process
// (alone in its own test process: the requests are the process's own).
#include <signal.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "vcl/Console.h"

TEST(StopSignals, ASecondSigintOrSigtermAsksAgainAndSighupCountsForNeither) {
  vcl::HoldStopSignals();
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  ASSERT_TRUE(vcl::WaitForStopRequest(5000));
  EXPECT_EQ(vcl::StopRequestName(), "SIGHUP");
  // A session's end sends SIGTERM with the SIGHUP: a first SIGINT or SIGTERM, not a second.
  // It is pending already, so the wait takes it at once.
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  EXPECT_FALSE(vcl::WaitForRepeatedStopRequest(5000));
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  EXPECT_FALSE(vcl::WaitForRepeatedStopRequest(5000));
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  EXPECT_TRUE(vcl::WaitForRepeatedStopRequest(5000));
  EXPECT_TRUE(vcl::WaitForRepeatedStopRequest(0));  // asked again stays asked
  EXPECT_EQ(vcl::StopRequestName(), "SIGHUP");      // the run was ended by the first
}
