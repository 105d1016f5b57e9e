// The two recurrences against known vectors, given as bit patterns that do not depend on
// this code, and their faults.
#include "engine/Recurrence.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>

#include "engine/FloatUnit.h"

namespace {

// Steps each recurrence by hand from its fixed start and compares the results with constants,
// floating-point ones by their bits so that a difference in the last place shows. The step
// functions rewrite x and y in place, so each call continues from the one before. A floating-point
// fault is read afterwards through FloatFaults, while the integer step reports one by returning
// false.
std::uint64_t Bits(double d) {
  return std::bit_cast<std::uint64_t>(d);
}

TEST(FloatStep, FirstTwoPairsWithSeedsOneAndOneMatchExtendedArithmetic) {
  TCheckArithmetic unit;
  double x = FloatStart, y = FloatStart, p, q;
  EXPECT_EQ(Bits(x), 0x3FB999999999999Au);
  const std::uint64_t expected[2][2] = {{0xBFF0000000000000u, 0x3FC999999999999Au},
                                        {0xC039F5C28F5C28F5u, 0xC013333333333333u}};
  // From x = y = 0.1 the first step gives p = 0 - 1 = -1 and q = 0.2, leaving x = -5 and y = 0.2;
  // the second gives p = -25 + 0.04 - 1 = -25.96 and q = -4.8.
  for (const auto& pair : expected) {
    FloatStep(x, y, 1.0, 1.0, p, q);
    EXPECT_EQ(Bits(p), pair[0]);
    EXPECT_EQ(Bits(q), pair[1]);
  }
  EXPECT_EQ(FloatFaults(x, y), 0);
}

TEST(FloatStep, PlainDoubleArithmeticGivesADifferentSecondP) {
  // The same formulas with every operation rounded to a double (SSE on x86-64).
  volatile double A = 1, B = 1;
  double x = 0.1, y = 0.1, p = 0;
  for (int i = 0; i < 2; ++i) {
    p = (x / y - y / x) - A;
    double q = A * x + B * y;
    x = p / q / A;
    y = q / B;
  }
  EXPECT_EQ(p, -25.96);
  EXPECT_NE(Bits(p), 0xC039F5C28F5C28F5u);
}

TEST(FloatStep, FaultsShowAsFlagsAndRaiseNoSignal) {
  // In the overflow case y becomes 0.1 / 1e-320, about 1e319, which extended precision can hold
  // but a double cannot.
  struct Case {
    const char* name;
    double A, B;
    std::uint16_t flag;
  } cases[] = {
      {"A = 0 divides 0 by 0", 0, 1, 0x0001},
      {"B = 0 divides by zero", 1, 0, 0x0004},
      {"q = 0 divides by zero", 1e308, -1e308, 0x0004},
      {"y overflows a double", 1, 1e-320, 0x0008},
  };
  for (const Case& c : cases) {
    TCheckArithmetic unit;
    double x = FloatStart, y = FloatStart, p, q;
    FloatStep(x, y, c.A, c.B, p, q);
    EXPECT_TRUE(FloatFaults(x, y) & c.flag) << c.name;
  }
}

TEST(IntStep, FirstFourPairsAndStatesWithSeedsThreeAndTwo) {
  // With x = y = 1000, q = 1000 + 2 * 1000 = 3000 and the new y is 3000 / -3 - 2 = -1002.
  const std::int32_t pairs[4][2] = {{-3, 3000}, {-1, -5004}, {-5, 11672}, {5, -24125}};
  const std::int32_t states[3][2] = {{-3000, -1002}, {1668, 5002}, {-19453, -2336}};
  std::int32_t x = IntStart, y = IntStart, p, q;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(IntStep(x, y, 3, 2, p, q));
    EXPECT_EQ(p, pairs[i][0]) << i;
    EXPECT_EQ(q, pairs[i][1]) << i;
    if (i < 3) {
      EXPECT_EQ(x, states[i][0]) << i;
      EXPECT_EQ(y, states[i][1]) << i;
    }
  }
}

TEST(IntStep, WrapsAroundAndRefusesEveryFaultingDivision) {
  struct Case {
    const char* name;
    std::int32_t x, y, A, B;
    bool ok;
  } cases[] = {
      {"A = 0", 1000, 1000, 0, 2, false},
      {"y = 0", 5, 0, 3, 2, false},
      {"x = 0", 0, 5, 3, 2, false},
      {"x = -2^31, y = -1", INT_MIN, -1, 3, 2, false},
      {"p = 0 in q / p", 2000, 1000, 2, 5, false},
      {"p * q = -2^31 with A = -1", 1, 1, -1, INT_MAX, false},
      {"products wrap without fault", 1000, 1000, 3, INT_MAX, true},
  };
  for (const Case& c : cases) {
    std::int32_t x = c.x, y = c.y, p = 0, q = 0;
    EXPECT_EQ(IntStep(x, y, c.A, c.B, p, q), c.ok) << c.name;
  }
  std::int32_t x = 1000, y = 1000, p, q;
  ASSERT_TRUE(IntStep(x, y, 3, INT_MAX, p, q));
  // 1000 * INT_MAX wraps to -1000, so q is exactly 0; the unsigned arithmetic keeps the overflow
  // here defined.
  EXPECT_EQ(q, std::int32_t(1000u + 1000u * std::uint32_t(INT_MAX)));
}

}  // namespace
