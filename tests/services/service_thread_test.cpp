// The background thread that sends the sound and power-off requests: order, the cap on
// waiting tasks, and the two ways of waiting for it at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "vcl/common/ServiceThread.h"

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kLong{30000};  // a bound for a wait that must succeed

// A service thread whose first task holds it busy until Release, so that the tasks posted
// after it wait. Each object leaks its ServiceThread, as the program's do.
struct HeldThread {
  explicit HeldThread(std::size_t maxPending) : thread(*new vcl::ServiceThread(maxPending)) {
    EXPECT_TRUE(thread.Post([this] {
      started.set_value();
      release.get_future().wait();
    }));
    started.get_future().wait();
  }
  // Lets the first task end and waits for the thread, so that no task outlives the object.
  ~HeldThread() {
    if (!released) Release();
    thread.DropPendingAndWait(kLong);
  }
  void Release() {
    released = true;
    release.set_value();
  }
  // A task that records `n` when it runs.
  std::function<void()> Record(int n) {
    return [this, n] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(n);
      where.push_back(std::this_thread::get_id());
    };
  }
  std::vector<int> Ran() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
  }

  vcl::ServiceThread& thread;
  std::promise<void> started, release;
  bool released = false;
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<std::thread::id> where;
};

TEST(ServiceThread, RunsTasksInOrderOffTheCallerAndRefusesThoseOverTheCap) {
  HeldThread held(3);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(held.thread.Post(held.Record(n))) << n;
  EXPECT_FALSE(held.thread.Post(held.Record(4))) << "a fourth waiting task is over the cap";
  EXPECT_FALSE(held.thread.WaitUntilIdle(milliseconds(0))) << "busy and with tasks waiting";

  held.Release();
  ASSERT_TRUE(held.thread.WaitUntilIdle(kLong));
  EXPECT_EQ(held.Ran(), (std::vector<int>{1, 2, 3}));
  for (const auto& id : held.where) EXPECT_NE(id, std::this_thread::get_id());

  // Idle again, it takes new tasks, waits for them, and is idle after them.
  EXPECT_TRUE(held.thread.Post(held.Record(5)));
  ASSERT_TRUE(held.thread.WaitUntilIdle(kLong));
  EXPECT_EQ(held.Ran(), (std::vector<int>{1, 2, 3, 5}));
}

TEST(ServiceThread, DroppingWaitsOnlyForTheRunningTask) {
  HeldThread held(8);
  EXPECT_TRUE(held.thread.Post(held.Record(1)));
  EXPECT_TRUE(held.thread.Post(held.Record(2)));
  EXPECT_FALSE(held.thread.DropPendingAndWait(milliseconds(0))) << "the first task still runs";

  held.Release();
  ASSERT_TRUE(held.thread.DropPendingAndWait(kLong));
  ASSERT_TRUE(held.thread.WaitUntilIdle(kLong));
  EXPECT_TRUE(held.Ran().empty()) << "the waiting tasks were dropped, not run";
}

}  // namespace
