// One pass of each worker, run on the test thread with a scripted stop: which iterations
// are compared, how mismatches count, how a stop and a fault end the pass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Support.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"

namespace {

// Both kinds behind one face, so every case runs on both workers.
struct FloatKind {
  using Worker = fCheck;
  using Value = double;
  using Seed = double;
  static constexpr Seed A = -1.7, B = 2.3;
  static std::vector<Value> Table(std::uint32_t iterations, std::uint32_t stride) {
    return FloatTable({iterations, stride, A, B});
  }
  template <class Injection = TNoInjection>
  static TPassEnd Pass(Worker& w, const std::function<bool()>& stop,
                       Injection&& injection = Injection()) {
    TCheckArithmetic unit;
    return FloatPass(w, stop, injection);
  }
};

struct IntKind {
  using Worker = iCheck;
  using Value = std::int32_t;
  using Seed = std::int32_t;
  static constexpr Seed A = 1009, B = -2003;
  static std::vector<Value> Table(std::uint32_t iterations, std::uint32_t stride) {
    return IntTable({iterations, stride, A, B});
  }
  template <class Injection = TNoInjection>
  static TPassEnd Pass(Worker& w, const std::function<bool()>& stop,
                       Injection&& injection = Injection()) {
    return IntPass(w, stop, injection);
  }
};

template <class Kind>
class Pass : public ::testing::Test {
 protected:
  using Worker = typename Kind::Worker;
  using Value = typename Kind::Value;

  // The worker object serves only for its fields: it is never resumed, so its thread skips
  // Execute when the object goes.
  Worker w{true};
  std::vector<Value> table;

  void Use(std::vector<Value> t, std::uint32_t iterations, std::uint32_t stride) {
    table = std::move(t);
    w.Reference = table.empty() ? nullptr : table.data();
    w.Iterations = iterations;
    w.Stride = stride;
    w.SeedA = Kind::A;
    w.SeedB = Kind::B;
  }
  TPassEnd Run(const std::function<bool()>& stop = [] { return false; }) {
    return Kind::Pass(w, stop);
  }
};

using Kinds = ::testing::Types<FloatKind, IntKind>;
TYPED_TEST_SUITE(Pass, Kinds);

TYPED_TEST(Pass, ComparesEveryStrideThIterationAndNoOther) {
  struct Case {
    std::uint32_t iterations, stride;
    std::vector<std::uint32_t> checked;  // iterations whose pair is compared
    std::uint64_t read;                  // pairs in the table
  } cases[] = {
      {10, 3, {0, 3, 6, 9}, 4}, {9, 3, {0, 3, 6}, 4}, {2, 5, {0}, 1}, {0, 3, {}, 1},
      {4, 1, {0, 1, 2, 3}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iterations << "/" << c.stride);
    EXPECT_EQ(TablePairs(c.iterations, c.stride), c.read);
    EXPECT_EQ(ComparedPairs(c.iterations, c.stride), c.checked.size());
    // Every value wrong: each compared pair counts 2, and the cursor moves only there.
    auto wrong = TypeParam::Table(c.iterations, c.stride);
    for (auto& v : wrong) v += 1;
    this->Use(wrong, c.iterations, c.stride);
    std::vector<std::uint32_t> checked;
    std::int32_t lastCursor = 0;
    std::uint32_t i = 0;
    EXPECT_EQ(this->Run([&] {
      if (this->w.Cursor != lastCursor) checked.push_back(i);
      lastCursor = this->w.Cursor;
      ++i;
      return false;
    }),
              TPassEnd::Completed);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(this->w.Errors, std::int32_t(2 * c.checked.size()));
    EXPECT_EQ(this->w.Cursor, 0);
    // The generated table itself: no error.
    this->w.Errors = 0;
    this->Use(TypeParam::Table(c.iterations, c.stride), c.iterations, c.stride);
    EXPECT_EQ(this->Run(), TPassEnd::Completed);
    EXPECT_EQ(this->w.Errors, 0);
  }
}

TYPED_TEST(Pass, EachCheckCountsZeroOneOrTwo) {
  struct Case {
    bool wrongP, wrongQ;
    int errors;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    auto table = TypeParam::Table(30, 7);
    if (c.wrongP) table[2 * 2] += 1;  // pair 2: iteration 14
    if (c.wrongQ) table[2 * 2 + 1] -= 1;
    this->w.Errors = 0;
    this->Use(table, 30, 7);
    EXPECT_EQ(this->Run(), TPassEnd::Completed);
    EXPECT_EQ(this->w.Errors, c.errors) << c.wrongP << c.wrongQ;
  }
}

TYPED_TEST(Pass, ErrorCountWrapsAround) {
  auto table = TypeParam::Table(10, 3);
  table[0] += 1;
  this->Use(table, 10, 3);
  this->w.Errors = INT_MAX;
  this->Run();
  EXPECT_EQ(this->w.Errors, INT_MIN);
}

TYPED_TEST(Pass, AStopEndsThePassAfterTheIterationUnderWay) {
  this->Use(TypeParam::Table(1000, 10), 1000, 10);
  for (int stopAt : {1, 5, 37}) {
    int iterations = 0;
    EXPECT_EQ(this->Run([&] { return ++iterations == stopAt; }), TPassEnd::Stopped);
    EXPECT_EQ(iterations, stopAt);
    EXPECT_EQ(this->w.Cursor, 0);
  }
}

// Skips the comparison numbered Skip (0: the first), as a corrupted countdown to the next
// comparison would: the countdown wraps around and the pass compares nothing more.
struct TSkipComparison : TNoInjection {
  std::uint32_t Skip;
  std::uint32_t Seen = 0;
  bool SkipComparison() { return Seen++ == Skip; }
};

// A pass whose bookkeeping went wrong (comparisons skipped; an end at another iteration count
// than the header's, or a comparison count its stride does not give) ends as a fault does,
// and the worker's run counts it as its one error. A stopped pass is not held to it.
TYPED_TEST(Pass, APassThatSkippedComparisonsOrEndedElsewhereCountsOneError) {
  struct Case {
    const char* name;
    std::int64_t skip;           // comparison skipped (-1: none)
    std::uint32_t iterationsTo;  // the header's count changed to this mid-pass (0: kept)
    std::uint32_t strideTo;      // the header's stride changed to this mid-pass (0: kept)
    TPassEnd end;
  } cases[] = {
      {"every comparison made", -1, 0, 0, TPassEnd::Completed},
      {"the first skipped", 0, 0, 0, TPassEnd::Faulted},
      {"one in the middle skipped", 4, 0, 0, TPassEnd::Faulted},
      {"the last skipped", 9, 0, 0, TPassEnd::Faulted},
      {"the header's count is not where the loop ended", -1, 29, 0, TPassEnd::Faulted},
      {"the comparisons are not the header's stride's", -1, 0, 4, TPassEnd::Faulted},
  };
  const auto table = TypeParam::Table(30, 3);  // 10 comparisons
  for (const Case& c : cases) {
    typename TypeParam::Worker w(true);  // a fresh one: the run below ends Terminated
    w.Reference = table.data();
    w.Iterations = 30;
    w.Stride = 3;
    w.SeedA = TypeParam::A;
    w.SeedB = TypeParam::B;
    int polls = 0;
    const auto stop = [&] {
      if (++polls == 15) {
        if (c.iterationsTo) w.Iterations = c.iterationsTo;
        if (c.strideTo) w.Stride = c.strideTo;
      }
      return false;
    };
    TSkipComparison skip;
    skip.Skip = c.skip < 0 ? ~0u : std::uint32_t(c.skip);
    RunPasses(w, [&] {
      const TPassEnd end = TypeParam::Pass(w, stop, skip);
      EXPECT_EQ(end, c.end) << c.name;
      w.Terminate();  // one pass
      return end;
    });
    EXPECT_EQ(w.Errors, c.end == TPassEnd::Faulted ? 1 : 0) << c.name;
    EXPECT_EQ(w.Finished, c.end != TPassEnd::Faulted) << c.name;
  }
  // A stop part-way compared less by design: no error.
  this->Use(TypeParam::Table(30, 3), 30, 3);
  TSkipComparison skip;
  skip.Skip = 2;
  int polls = 0;
  EXPECT_EQ(TypeParam::Pass(
                this->w, [&] { return ++polls == 20; }, skip),
            TPassEnd::Stopped);
}

TYPED_TEST(Pass, ZeroIterationsRunNothingAndNeedNoTable) {
  this->Use({}, 0, 0);
  int polls = 0;
  EXPECT_EQ(this->Run([&] { return ++polls, false; }), TPassEnd::Completed);
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(this->w.Errors, 0);
}

TYPED_TEST(Pass, ComparingWithoutAStrideOrATableFaultsAtOnce) {
  auto table = TypeParam::Table(10, 3);
  this->Use(table, 10, 0);
  EXPECT_EQ(this->Run(), TPassEnd::Faulted);
  this->Use({}, 10, 3);
  EXPECT_EQ(this->Run(), TPassEnd::Faulted);
  EXPECT_EQ(this->w.Errors, 0);
}

// Gives `w` the table of the float kind's seeds for `iterations` and `stride`.
void UseFloatTable(fCheck& w, const std::vector<double>& table, std::uint32_t iterations,
                   std::uint32_t stride) {
  w.Reference = table.data();
  w.Iterations = iterations;
  w.Stride = stride;
  w.SeedA = FloatKind::A;
  w.SeedB = FloatKind::B;
}

TEST(FloatPassFaults, ANaNMetAtAComparisonEndsThePassAfterTheCountsBeforeIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int index;         // table value replaced by a NaN
    bool wrongPFirst;  // pair 1's p made wrong too
    TPassEnd end;
    int errors;
  } cases[] = {
      {"NaN as p of pair 1", 2, false, TPassEnd::Faulted, 0},
      {"NaN as q of pair 1 after a wrong p", 3, true, TPassEnd::Faulted, 1},
      {"NaN in the pair read but never compared", 6, false, TPassEnd::Completed, 0},
  };
  for (const Case& c : cases) {
    fCheck w(true);
    std::vector<double> table = FloatTable({9, 3, -1.7, 2.3});
    if (c.wrongPFirst) table[2] += 1;
    table[c.index] = nan;
    UseFloatTable(w, table, 9, 3);
    EXPECT_EQ(FloatKind::Pass(w, [] { return false; }), c.end) << c.name;
    EXPECT_EQ(w.Errors, c.errors) << c.name;
  }
}

TEST(FloatPassFaults, ArithmeticFaultsEndThePassBeforeItsFirstComparison) {
  struct Case {
    double A, B;
  } cases[] = {{0, 1}, {1, 0}, {1e308, -1e308}, {1, 1e-320}};
  for (const Case& c : cases) {
    fCheck w(true);
    std::vector<double> table(8, 0.0);
    w.Reference = table.data();
    w.Iterations = 4;
    w.Stride = 1;
    w.SeedA = c.A;
    w.SeedB = c.B;
    EXPECT_EQ(FloatKind::Pass(w, [] { return false; }), TPassEnd::Faulted) << c.A << " " << c.B;
    EXPECT_EQ(w.Errors, 0);
  }
}

// Raises the x87 division-by-zero flag, as a faulting iteration leaves it.
void RaiseFloatFault() {
  volatile long double zero = 0;
  volatile long double quotient = 1.0L / zero;
  (void)quotient;
}

// A fault raised after iteration `at` (from the stop poll, so between comparisons) leaves
// its results as they were, so only the flags tell of it. They are read where the fault could
// change what is counted: a mismatch that follows it (not counted), the stop, the end of the
// pass (not completed).
TEST(FloatPassFaults, AFaultIsSeenBeforeAMismatchCountsAStopActsOrThePassCompletes) {
  struct Case {
    const char* name;
    std::uint32_t at;     // iteration after which the fault is raised
    std::int64_t stopAt;  // iteration after which the stop is asked (-1: never)
    bool wrongAt6;        // the pair of iteration 6 made wrong
    std::int32_t cursor;  // Cursor when the pass ends
  } cases[] = {
      {"a mismatch after the fault", 4, -1, true, 4},  // compared 0 and 3; 6 is not counted
      {"matching comparisons after the fault", 4, -1, false, 6},
      {"with the stop after the same iteration", 4, 4, true, 4},
      {"with the stop after the first comparison", 0, 0, true, 2},
      {"after the last comparison, before the pass ends", 7, -1, false, 6},
  };
  for (const Case& c : cases) {
    fCheck w(true);
    std::vector<double> table = FloatTable({9, 3, -1.7, 2.3});
    if (c.wrongAt6) table[4] += 1;
    UseFloatTable(w, table, 9, 3);
    std::uint32_t polls = 0;
    const TPassEnd end = FloatKind::Pass(w, [&] {
      const std::uint32_t i = polls++;
      if (i == c.at) RaiseFloatFault();
      return std::int64_t(i) == c.stopAt;
    });
    EXPECT_EQ(end, TPassEnd::Faulted) << c.name;
    EXPECT_EQ(w.Cursor, c.cursor) << c.name;
    EXPECT_EQ(w.Errors, 0) << c.name;
  }
}

// The flags are read only where they could change what is counted: a healthy pass asks once,
// as it ends; a mismatch and a stop each ask before they count.
TEST(FloatPassFaults, AHealthyPassReadsTheFlagsOnlyAsItEnds) {
  struct Case {
    const char* name;
    bool wrongAt3;
    std::int64_t stopAt;
    int reads;
    TPassEnd end;
  } cases[] = {
      {"healthy", false, -1, 1, TPassEnd::Completed},
      {"a mismatch", true, -1, 2, TPassEnd::Completed},
      {"a stop", false, 5, 1, TPassEnd::Stopped},
  };
  for (const Case& c : cases) {
    fCheck w(true);
    std::vector<double> table = FloatTable({3000, 3, -1.7, 2.3});
    if (c.wrongAt3) table[2] += 1;
    UseFloatTable(w, table, 3000, 3);
    int reads = 0;
    std::int64_t polls = 0;
    TCheckArithmetic unit;
    const TPassEnd end = RunPass(
        w, FloatStart,
        [](auto&... values) {
          FloatStep(values...);
          return true;
        },
        [&reads](const double& x, const double& y) { return ++reads, FloatFaults(x, y) != 0; },
        [&] { return polls++ == c.stopAt; });
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(reads, c.reads) << c.name;
    EXPECT_EQ(w.Errors, c.wrongAt3 ? 1 : 0) << c.name;
  }
}

TEST(IntPassFaults, SeedAZeroDividesByZeroBeforeTheFirstComparison) {
  iCheck w(true);
  std::vector<std::int32_t> table(8, 0);
  w.Reference = table.data();
  w.Iterations = 4;
  w.Stride = 1;
  w.SeedA = 0;
  w.SeedB = 2;
  EXPECT_EQ(IntKind::Pass(w, [] { return false; }), TPassEnd::Faulted);
  EXPECT_EQ(w.Errors, 0);
}

}  // namespace
