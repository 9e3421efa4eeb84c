#include "host/scenario/scenario.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Scenario, EventsInTimeOrderWithTheirArguments) {
  auto result = host::scenario::Parse(
      "# a comment line\n"
      "at 160ms attitude roll=0 pitch=-10   # trailing comment\n"
      "\n"
      "at 40ms paw leg=all state=up\n"
      "at 160ms distance mm=250\n"
      "at 0ms push joint=PRM:/r4/c1-Joint2:j1 offset=40000\r\n");
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.events.size(), 4u);
  const int64_t times[] = {0, 40, 160, 160};
  const char* verbs[] = {"push", "paw", "attitude", "distance"};
  const int lines[] = {6, 4, 2, 5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(result.events[i].atMs, times[i]);
    EXPECT_EQ(result.events[i].verb, verbs[i]);
    EXPECT_EQ(result.events[i].line, lines[i]);
  }
  EXPECT_EQ(result.events[2].Arg("pitch"), "-10");
  EXPECT_EQ(result.events[2].text, "attitude roll=0 pitch=-10");
  EXPECT_EQ(result.events[0].Arg("joint"), "PRM:/r4/c1-Joint2:j1");
  EXPECT_EQ(result.events[0].text, "push joint=PRM:/r4/c1-Joint2:j1 offset=40000");
}

TEST(Scenario, RefusedLinesNameTheLineAndTheReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"at 10 distance mm=1", "line 1: bad time '10' (write e.g. 160ms)"},
      {"\nwhen 10ms distance mm=1", "line 2: expected 'at <time>ms <verb> ...'"},
      {"at 10ms fly high=1", "line 1: unknown verb 'fly'"},
      {"at 10ms distance", "line 1: verb 'distance' needs key 'mm'"},
      {"at 10ms distance mm=1 cm=2", "line 1: verb 'distance' takes no key 'cm'"},
      {"at 10ms distance mm=1 mm=2", "line 1: key 'mm' given twice"},
      {"at 10ms distance mm=", "line 1: expected key=value, got 'mm='"},
      {"at -5ms distance mm=1", "line 1: bad time '-5ms' (write e.g. 160ms)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = host::scenario::Parse(c.text);
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.events.empty());
  }
}

// The numbers the simulated robot reads are checked per key when the scenario is read: a value that
// is no number, not finite, or outside what its key holds refuses the scenario at its line.
TEST(Scenario, RobotNumbersOutsideTheirKeysRangeAreRefused) {
  const std::string push =
      "key 'offset' of verb 'push' takes a whole number from -6283185 to 6283185";
  const std::string mm =
      "key 'mm' of verb 'distance' takes a finite number from -2147483 to 2147483";
  const std::string roll = "key 'roll' of verb 'attitude' takes a finite number";
  const std::string pitch = "key 'pitch' of verb 'attitude' takes a finite number";
  struct Case {
    const char* text;
    std::string error;
  };
  const Case cases[] = {
      {"at 0ms push joint=j offset=2147483647", push + ", got '2147483647'"},
      {"at 0ms push joint=j offset=6283186", push + ", got '6283186'"},
      {"at 0ms push joint=j offset=-6283186", push + ", got '-6283186'"},
      {"at 0ms push joint=j offset=1.5", push + ", got '1.5'"},
      {"at 0ms push joint=j offset=0x10", push + ", got '0x10'"},
      {"at 0ms push joint=j offset=99999999999999999999", push + ", got '99999999999999999999'"},
      {"at 0ms distance mm=1e20", mm + ", got '1e20'"},
      {"at 0ms distance mm=-2147484", mm + ", got '-2147484'"},
      {"at 0ms distance mm=250mm", mm + ", got '250mm'"},
      {"at 0ms attitude roll=nan pitch=0", roll + ", got 'nan'"},
      {"at 0ms attitude roll=0 pitch=inf", pitch + ", got 'inf'"},
      {"at 0ms attitude roll=0 pitch=-infinity", pitch + ", got '-infinity'"},
      {"at 0ms attitude roll=1e999 pitch=0", roll + ", got '1e999'"},
      {"at 0ms attitude roll=ten pitch=0", roll + ", got 'ten'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = host::scenario::Parse(std::string("# numbers\n") + c.text);
    EXPECT_EQ(result.error, "line 2: " + c.error);
    EXPECT_TRUE(result.events.empty());
  }
  // The edges of each range are taken.
  auto edges = host::scenario::Parse(
      "at 0ms push joint=j offset=-6283185\nat 0ms push joint=j offset=6283185\n"
      "at 0ms distance mm=2147483\nat 0ms distance mm=-0.5\n"
      "at 0ms attitude roll=-1e300 pitch=12.25\n");
  EXPECT_EQ(edges.error, "");
  EXPECT_EQ(edges.events.size(), 5u);
}

// Arguments read as 32-bit words keep their bit pattern from INT32_MIN up to 0xffffffff; anything
// else, trailing characters included, is refused.
TEST(Scenario, WordsAreThirtyTwoBitsOrRefused) {
  EXPECT_EQ(host::scenario::Word("0x111"), 0x111);
  EXPECT_EQ(host::scenario::Word("-1"), -1);
  EXPECT_EQ(host::scenario::Word("0xffffffff"), -1);
  EXPECT_EQ(host::scenario::Word("-2147483648"), INT32_MIN);
  EXPECT_EQ(host::scenario::Word("010"), 8);
  for (const char* bad : {"", "0x100000000", "-2147483649", "12ms", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(host::scenario::Word(bad), std::invalid_argument);
  }
}

}  // namespace
