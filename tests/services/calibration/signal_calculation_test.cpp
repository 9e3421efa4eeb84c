// The caller-side calculations of linear calibration: signals of a value and the corner points of
// the resulting polyline between two limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "services/calibration/linear_calibration.h"

namespace {

using Points = std::vector<std::pair<int32_t, uint16_t>>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Output arrays one entry larger than any result, preset so that untouched entries show.
struct Out {
  int32_t xs[8];
  uint16_t ss[8];
  int count = -1;
  Out() {
    for (int i = 0; i < 8; ++i) {
      xs[i] = -77;
      ss[i] = 7777;
    }
  }
  Points Result() const {
    Points p;
    for (int i = 0; i < count; ++i) p.push_back({xs[i], ss[i]});
    return p;
  }
  bool Untouched() const { return count == -1 && xs[0] == -77 && ss[0] == 7777; }
};

TEST(SignalCalculation, SignalOfOneLine) {
  struct Case {
    int32_t x0;
    uint16_t s0;
    double slope;
    int32_t x;
    uint16_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {0, 500, 2.0, 100, 700},
      {0, 500, 2.0, 300, 0xFFFF},   // 1100 is above the range
      {0, 500, -2.0, 300, 0xFFFF},  // -100 is below it
      {0, 500, -2.0, 250, 0},
      {0, 500, 2.0, 261, 1022},
      {0, 1023, 0.0, 5, 1023},
      {0, 1024, 0.0, 5, 0xFFFF},
      {0, 500, 0.5, -3, 499},  // truncation toward zero: -1.5 gives -1
      {0, 500, 0.5, 3, 501},
      {0, 0, -0.1, 5, 0},      // -0.5 truncates to 0
      // Values far apart: the difference of 4e9 does not fit 32 bits and is still exact.
      {-2000000000, 0, 1e-7, 2000000000, 400},
      {kMax, 1000, 1e-7, kMin, 571},
      // Slopes that give no number or a product far beyond any integer.
      {0, 500, kNaN, 1, 0xFFFF},
      {0, 500, kInf, 0, 0xFFFF},
      {0, 500, 1e300, 1, 0xFFFF},
      {0, 500, -1e300, 1, 0xFFFF},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + " " + std::to_string(c.s0) + " " + std::to_string(c.slope) +
                 " " + std::to_string(c.x));
    EXPECT_EQ(VELOR::CalculateSignal1(c.x0, c.s0, c.slope, c.x), c.expected);
  }
}

TEST(SignalCalculation, SignalOfTheLineThroughTwoPoints) {
  struct Case {
    int32_t x0;
    uint16_t s0;
    int32_t x1;
    uint16_t s1;
    int32_t x;
    uint16_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 1000, 1000, 500, 500},
      {0, 1000, 1000, 0, 250, 750},
      {1000, 0, 0, 1000, 250, 750},  // the same line given the other way round
      {0, 0, 1000, 1000, 1024, 0xFFFF},
      {5, 100, 5, 200, 5, 0xFFFF},  // no line through one x
      {kMin, 0, kMax, 1023, 0, 511},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + " " + std::to_string(c.x1) + " " + std::to_string(c.x));
    EXPECT_EQ(VELOR::CalculateSignal2(c.x0, c.s0, c.x1, c.s1, c.x), c.expected);
  }
}

TEST(SignalCalculation, LineBetweenLimitsMovesLimitsToTheSignalRange) {
  struct Case {
    const char* name;
    int32_t x0;
    uint16_t s0;
    double slope;
    int32_t xmin, xmax;
    Points expected;
  };
  const Case cases[] = {
      {"both limits move", 0, 500, 2.0, -1000, 1000, {{-250, 0}, {0, 500}, {261, 1023}}},
      {"falling line", 0, 500, -2.0, -1000, 1000, {{-261, 1023}, {0, 500}, {250, 0}}},
      {"limits inside", 0, 500, 2.0, -100, 100, {{-100, 300}, {0, 500}, {100, 700}}},
      {"x0 outside", 0, 500, 1.0, 10, 20, {{10, 510}, {20, 520}}},
      {"x0 on a limit", 10, 500, 1.0, 10, 20, {{10, 500}, {20, 510}}},
      {"flat line", 5, 1023, 0.0, -10, 10, {{-10, 1023}, {5, 1023}, {10, 1023}}},
      // The clamped lower limit lands on x0, which then is no inner point.
      {"widest limits", 0, 0, 1e-9, kMin, kMax, {{0, 0}, {kMax, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Out out;
    ASSERT_EQ(
        VELOR::CalculateLinear1(c.x0, c.s0, c.slope, c.xmin, c.xmax, out.xs, out.ss, &out.count),
        0);
    EXPECT_EQ(out.Result(), c.expected);
  }
}

TEST(SignalCalculation, LineWithASlopeThatIsNoNumberStaysDefined) {
  // The limits cannot move to a crossing the line does not have; they stay where they were.
  Out out;
  ASSERT_EQ(VELOR::CalculateLinear1(0, 500, kNaN, -10, 10, out.xs, out.ss, &out.count), 0);
  EXPECT_EQ(out.Result(), (Points{{-10, 1023}, {0, 500}, {10, 1023}}));
}

TEST(SignalCalculation, LineRefusesASignalAboveTheRange) {
  Out out;
  EXPECT_EQ(VELOR::CalculateLinear1(0, 1024, 1.0, -10, 10, out.xs, out.ss, &out.count), 24);
  EXPECT_TRUE(out.Untouched());
}

TEST(SignalCalculation, LineThroughTwoPoints) {
  struct Case {
    const char* name;
    int32_t x0;
    uint16_t s0;
    int32_t x1;
    uint16_t s1;
    int32_t xmin, xmax;
    OStatus status;
    Points expected;
  };
  // clang-format off
  const Case cases[] = {
      // The inner points keep the argument order, whichever x is smaller.
      {"both inside", 100, 600, -100, 400, -1000, 1000, 0,
       {{-500, 0}, {100, 600}, {-100, 400}, {523, 1023}}},
      {"neither inside", 0, 0, 100, 100, 50, 80, 0, {{50, 50}, {80, 80}}},
      {"one inside", 0, 0, 100, 100, 50, 200, 0, {{50, 50}, {100, 100}, {200, 200}}},
      {"same x", 7, 0, 7, 100, -10, 10, 4, {}},
      {"s0 above the range", 0, 1024, 10, 0, -10, 10, 24, {}},
      {"s1 above the range", 0, 0, 10, 1024, -10, 10, 24, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Out out;
    ASSERT_EQ(
        VELOR::CalculateLinear2(c.x0, c.s0, c.x1, c.s1, c.xmin, c.xmax, out.xs, out.ss, &out.count),
        c.status);
    if (c.status == 0) {
      EXPECT_EQ(out.Result(), c.expected);
    } else {
      EXPECT_TRUE(out.Untouched());  // nothing written on a refusal
    }
  }
}

TEST(SignalCalculation, PolylineThroughFivePoints) {
  struct Case {
    const char* name;
    int32_t x0;
    uint16_t s0;
    double slope;
    VELOR::LinearPoint further[4];
    int32_t xmin, xmax;
    Points expected;
  };
  // clang-format off
  const Case cases[] = {
      // The limits' signals come from the segments around them, not from the line through x0.
      {"further points outside, x0 inside", 0, 500, 1.0,
       {{-5000, 0}, {5000, 0}, {-6000, 1}, {6000, 1}}, -100, 100,
       {{-100, 490}, {0, 500}, {100, 490}}},
      {"further points outside, x0 outside", 0, 500, 1.0,
       {{-5000, 0}, {5000, 0}, {-6000, 1}, {6000, 1}}, 10, 100, {{10, 499}, {100, 490}}},
      // Sorted by x; a point with an invalid signal is left out and no segment of it is used;
      // a limit below every point keeps the line's value, here out of range.
      {"sorted polyline", 0, 0, 1.0, {{300, 900}, {100, 300}, {200, 500}, {-100, 1100}}, -200, 250,
       {{-200, 0xFFFF}, {0, 0}, {100, 300}, {200, 500}, {250, 700}}},
      {"segment with an invalid signal", 0, 100, 2.0, {{-100, 2000}, {900, 0}, {901, 0}, {902, 0}},
       -50, 50, {{-50, 0}, {0, 100}, {50, 95}}},
      {"every point inside", 0, 500, 1.0, {{-20, 480}, {-10, 490}, {10, 510}, {20, 520}}, -30, 30,
       {{-30, 470}, {-20, 480}, {-10, 490}, {0, 500}, {10, 510}, {20, 520}, {30, 530}}},
      // A limit on a point is not strictly inside a segment: the line gives its signal.
      {"limit on a point", 0, 500, 1.0, {{-20, 100}, {-10, 490}, {10, 510}, {20, 520}}, -20, 10,
       {{-20, 480}, {-10, 490}, {0, 500}, {10, 510}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Out out;
    ASSERT_EQ(VELOR::CalculateLinear1_p4(c.x0, c.s0, c.slope, c.further, c.xmin, c.xmax, out.xs,
                                         out.ss, &out.count),
              0);
    EXPECT_EQ(out.Result(), c.expected);
  }
  Out refused;
  const VELOR::LinearPoint far[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_EQ(
      VELOR::CalculateLinear1_p4(0, 1024, 1.0, far, 0, 10, refused.xs, refused.ss, &refused.count),
      24);
  EXPECT_TRUE(refused.Untouched());
}

}  // namespace
