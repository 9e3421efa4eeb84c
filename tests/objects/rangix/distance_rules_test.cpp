/*
 * Checks the two halves of the distance logic without any object or messaging around them:
 * PsdRulePasses, which judges one value by a rule, and DistanceTracker, which filters readings
 * into samples and keeps one rule per observer. Design comes before the first Push. A reading goes
 * in with its frame number, passes the seven-slot filter and comes out in whole millimetres, and
 * ResultsFor joins the kept samples with a receiver's rule.
 */
#include "objects/rangix/distance_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The limits themselves fail in every mode tried at its limit, so 300 passes neither "below 300"
// nor "above 300". Mode 5 passes 551 and not 550 with all thresholds zero, so its limit is not
// taken from the rule.
TEST(PsdRule, EachModeTestsTheNewestValue) {
  struct Case {
    PsdParam rule;
    int32_t v;
    bool passes;
  };
  // clang-format off
  const Case cases[] = {
      {{0, -1, -1, -1}, -5000, true},
      {{1, 300, 0, 0}, 299, true},   {{1, 300, 0, 0}, 300, false},
      {{2, 300, 0, 0}, 301, true},   {{2, 300, 0, 0}, 300, false},
      {{3, 200, 300, 0}, 250, true}, {{3, 200, 300, 0}, 200, false}, {{3, 200, 300, 0}, 300, false},
      // th1 above th2: the interval is empty.
      {{3, 300, 200, 0}, 250, false}, {{3, 300, 200, 0}, 100, false}, {{3, 300, 200, 0}, 400, false},
      {{4, 200, 300, 0}, 199, true}, {{4, 200, 300, 0}, 301, true},   {{4, 200, 300, 0}, 250, false},
      {{4, 200, 300, 0}, 200, false},
      {{5, 0, 0, 0}, 551, true},     {{5, 0, 0, 0}, 550, false},
      // th3 is never tested.
      {{1, 300, 0, -100000}, 10, true},
      {{6, 1000, 1000, 0}, 500, false}, {{-1, 1000, 1000, 0}, 500, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(PsdRulePasses(c.rule, c.v), c.passes)
        << "mode " << c.rule.mode << " th1 " << c.rule.th1 << " th2 " << c.rule.th2 << " v " << c.v;
  }
}

TEST(DistanceTracker, FirstSampleComesWithTheEighthFrameAndCarriesTheFifthFramesNumber) {
  DistanceTracker t;
  t.Design();
  for (int i = 1; i <= 7; ++i) EXPECT_FALSE(t.Push(100 + 4 * i, 500000)) << "frame " << i;
  EXPECT_TRUE(t.Samples().empty());
  EXPECT_TRUE(t.Push(100 + 4 * 8, 500000));
  ASSERT_EQ(t.Samples().size(), 1u);
  EXPECT_EQ(t.Samples().front().frame, 100 + 4 * 5);
  // 500 mm through a filter of gain 0.9775479: 488.77, truncated.
  EXPECT_EQ(t.Samples().front().value, 488);
}

// Twenty frames give 13 samples, carrying frames 5 to 17. Ten are kept, so 5, 6 and 7 must have
// dropped off the old end.
TEST(DistanceTracker, KeepsTheTenNewestSamplesNewestFirst) {
  DistanceTracker t;
  t.Design();
  for (int i = 1; i <= 7; ++i) t.Push(i, 400000);
  for (int i = 8; i <= 20; ++i) t.Push(i, 400000);
  ASSERT_EQ(t.Samples().size(), 10u);
  int32_t frame = 17;  // frame of the newest: pushed three frames before frame 20
  for (const PsdSample& s : t.Samples()) {
    EXPECT_EQ(s.frame, frame--);
    EXPECT_EQ(s.value, 391);  // 400 * 0.9775479
  }
}

// The filter gives -488.77; rounding down would make it -489.
TEST(DistanceTracker, NegativeFilteredValuesTruncateTowardZero) {
  DistanceTracker t;
  t.Design();
  for (int i = 1; i <= 8; ++i) t.Push(i, -500000);
  EXPECT_EQ(t.Samples().front().value, -488);
}

TEST(DistanceTracker, RulesAreSetReplacedAndErasedPerObserver) {
  DistanceTracker t;
  // th2 and th3 have fixed, unequal values, so a swap of the two while the rule is stored would
  // show in the th3 check below.
  auto control = [](OServiceEntry e, int32_t command, int32_t mode, int32_t th1) {
    PsdCntrl c{};
    c.observer = e;
    c.command = command;
    c.mode = mode;
    c.th1 = th1;
    c.th2 = 7;
    c.th3 = 9;
    std::memcpy(c.magic, kPsdCntrlMagic, sizeof c.magic);
    return c;
  };
  const OServiceEntry a{5, 6}, b{5, 8};
  t.ApplyControl(control(a, 1, 1, 300));
  t.ApplyControl(control(b, 1, 2, 100));
  t.ApplyControl(control(a, 1, 4, 250));  // replaces
  ASSERT_EQ(t.Rules().size(), 2u);
  EXPECT_EQ(t.Rules().at(a).mode, 4);
  EXPECT_EQ(t.Rules().at(a).th1, 250);
  EXPECT_EQ(t.Rules().at(a).th3, 9);
  t.ApplyControl(control(b, 2, 0, 0));  // any other command erases
  EXPECT_EQ(t.Rules().count(b), 0u);
  t.ApplyControl(control({77, 1}, 0, 0, 0));  // erasing a missing rule changes nothing
  EXPECT_EQ(t.Rules().size(), 1u);
}

// Looking up a rule also stores it: the map holds one entry afterwards although no control was
// applied.
TEST(DistanceTracker, AnObserverWithoutARuleGetsTheDefaultAndKeepsIt) {
  DistanceTracker t;
  const PsdParam& r = t.RuleOf({3, 4});
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.th1, -1);
  EXPECT_EQ(r.th2, -1);
  EXPECT_EQ(r.th3, -1);
  EXPECT_EQ(t.Rules().size(), 1u);
}

TEST(DistanceTracker, RulesAreOrderedByUnsignedOidThenSelector) {
  DistanceTracker t;
  for (OServiceEntry e : {OServiceEntry{-2, 1}, OServiceEntry{7, 9}, OServiceEntry{7, -1},
                          OServiceEntry{7, 2}, OServiceEntry{3, 5}}) {
    t.RuleOf(e);
  }
  std::vector<OServiceEntry> order;
  for (const auto& [e, rule] : t.Rules()) order.push_back(e);
  // Both keys compare as unsigned: oid -2 is 0xfffffffe and comes after 7, and selector -1 comes
  // after 9 within oid 7.
  const std::vector<OServiceEntry> expected{{3, 5}, {7, 2}, {7, 9}, {7, -1}, {-2, 1}};
  EXPECT_EQ(order, expected);
}

TEST(DistanceTracker, ResultsCarryEachSampleWithTheReceiversRule) {
  DistanceTracker t;
  t.Design();
  for (int i = 1; i <= 9; ++i) t.Push(i, 600000);
  PsdResults out[kMaxPsdSamples];
  ASSERT_EQ(t.ResultsFor({3, 100, 900, 42}, out), 2);
  // Nine frames give two samples, from frames 6 and 5, newest first. The value is 600 * 0.9775479
  // = 586.5, truncated, and the four numbers between frame and value are the rule as passed in.
  const PsdResults expected[2] = {{6, 3, 100, 900, 42, 586}, {5, 3, 100, 900, 42, 586}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::memcmp(&out[i], &expected[i], sizeof(PsdResults)), 0) << "record " << i;
  }
}

}  // namespace
