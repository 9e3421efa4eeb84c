/*
 * Pins down how scenario text becomes events, and how it is refused. Parse takes the text and an
 * optional name and returns either events sorted by time or one error with no events; ParseFile
 * does the same for a path and uses that path as the name. Word converts a single argument to 32
 * bits and throws when it does not fit. Error texts are compared in full, so a change of wording
 * in the parser has to be made here too.
 */
#include "host/scenario/scenario.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/system_boot.h"

namespace {

using namespace std::string_literals;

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
  // The event's text starts at the verb: the time in front, the trailing comment and the spaces
  // before it are gone.
  EXPECT_EQ(result.events[2].text, "attitude roll=0 pitch=-10");
  EXPECT_EQ(result.events[0].Arg("joint"), "PRM:/r4/c1-Joint2:j1");
  // This line ends in a carriage return and a newline; neither may stick to the last value, so
  // offset ends in 40000.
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
    // Refusal is for the whole scenario: a caller that sees an error finds no events to run.
    EXPECT_TRUE(result.events.empty());
  }
}

// Every key of every verb is checked against what it may hold when the scenario is read, so that
// nothing is refused later at run time: a value that is no number, not finite, or outside what its
// key holds, a word that is not one of its key's, a colour, name or block that does not fit.
TEST(Scenario, EveryKeyIsCheckedWhenRead) {
  // These strings are the fixed first part of the expected messages; a case adds only the value it
  // was refused for. The offset must be whole, so 1.5 fails, and decimal, so 0x10 fails although
  // the 32-bit word keys take hexadecimal.
  const std::string push =
      "key 'offset' of verb 'push' takes a whole number from -6283185 to 6283185";
  // Fractions are allowed here, unlike in offset: -0.5 is read further down, while -2147484 is one
  // past the lower edge.
  const std::string mm =
      "key 'mm' of verb 'distance' takes a finite number from -2147483 to 2147483";
  // Finite is the only limit on roll and pitch: 1e999 overflows a double and is refused, while
  // -1e300 is read further down.
  const std::string roll = "key 'roll' of verb 'attitude' takes a finite number";
  const std::string pitch = "key 'pitch' of verb 'attitude' takes a finite number";
  const std::string colour =
      "orange, blue, green, grey, black or L,B1,B2 with each number from 0 to 255";
  // The limit is 32 bits, not a digit count: 0x100000000 and 0x1C8B45A46 both need 33 bits and are
  // refused.
  const std::string word = "a 32-bit number (decimal, 0x hexadecimal or 0 octal)";
  struct Case {
    // A std::string and not a char pointer, because one case carries a NUL byte inside the line.
    // Cut off at that byte it would end in count=11, a valid count, and the case would no longer
    // test anything.
    std::string line;
    // Only the part after the name and line number, which the loop puts in front. A very long
    // value is quoted by its first 200 characters, with "..." after the closing quote, as the
    // 300-character colour shows.
    std::string error;
  };
  // clang-format off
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
      {"at 0ms paw leg=7 state=down", "key 'leg' of verb 'paw' takes 0, 1, 2, 3 or all, got '7'"},
      {"at 0ms paw leg=01 state=down", "key 'leg' of verb 'paw' takes 0, 1, 2, 3 or all, got '01'"},
      {"at 0ms paw leg=all state=dwon", "key 'state' of verb 'paw' takes up or down, got 'dwon'"},
      {"at 0ms ball x=ten y=2 colour=orange", "key 'x' of verb 'ball' takes a whole number from -10000 to 10000, got 'ten'"},
      {"at 0ms ball x=1 y=10001 colour=orange", "key 'y' of verb 'ball' takes a whole number from -10000 to 10000, got '10001'"},
      {"at 0ms ball x=1 y=2 colour=purple", "key 'colour' of verb 'ball' takes " + colour + ", got 'purple'"},
      {"at 0ms ball x=1 y=2 colour=10,20", "key 'colour' of verb 'ball' takes " + colour + ", got '10,20'"},
      {"at 0ms ball x=1 y=2 colour=10,20,256", "key 'colour' of verb 'ball' takes " + colour + ", got '10,20,256'"},
      {"at 0ms ball x=1 y=2 colour=10,20,30,", "key 'colour' of verb 'ball' takes " + colour + ", got '10,20,30,'"},
      {"at 0ms ball x=1 y=2 colour=blue id=-1", "key 'id' of verb 'ball' takes a whole number from 0 to 1000000, got '-1'"},
      {"at 0ms ball x=1 y=2 colour=blue radius=2.5", "key 'radius' of verb 'ball' takes a whole number from 0 to 10000, got '2.5'"},
      {"at 0ms scene", "verb 'scene' needs key 'background' or 'clear'"},
      {"at 0ms scene clear=all", "key 'clear' of verb 'scene' takes balls, got 'all'"},
      {"at 0ms scene background=pink", "key 'background' of verb 'scene' takes " + colour + ", got 'pink'"},
      {"at 0ms move type=aftr mask=0x010", "key 'type' of verb 'move' takes interrupt, after, startpos-interrupt, startpos, stop, estop or a 32-bit number, got 'aftr'"},
      {"at 0ms move type=after mask=legs", "key 'mask' of verb 'move' takes " + word + ", got 'legs'"},
      {"at 0ms move type=after mask=0x010 id=0x100000000", "key 'id' of verb 'move' takes " + word + ", got '0x100000000'"},
      {"at 0ms move type=after mask=0x010 count=1001", "key 'count' of verb 'move' takes a whole number from 1 to 1000, got '1001'"},
      {"at 0ms move type=after mask=0x010 block=1,x", "key 'block' of verb 'move' takes 1 to 8 32-bit numbers separated by commas, got '1,x'"},
      {"at 0ms hold service=finsh", "key 'service' of verb 'hold' takes finish, report or results, got 'finsh'"},
      {"at 0ms release service=Finish", "key 'service' of verb 'release' takes finish, report or results, got 'Finish'"},
      {"at 0ms colour command=sett channel=0 row=1", "key 'command' of verb 'colour' takes set, reset, learn, count, measure or a 32-bit number, got 'sett'"},
      {"at 0ms colour command=reset channel=zero", "key 'channel' of verb 'colour' takes " + word + ", got 'zero'"},
      {"at 0ms colour command=set channel=0 row=0x1C8B45A46", "key 'row' of verb 'colour' takes " + word + ", got '0x1C8B45A46'"},
      {"at 0ms colour command=set row=0xC8B45A46", "verb 'colour' needs key 'channel'"},
      {"at 0ms colour channel=0", "verb 'colour' needs key 'command'"},
      {"at 0ms colour command=set channel=0 table=1", "verb 'colour' takes no key 'table'"},
      {"at 0ms start type=begin", "key 'type' of verb 'start' takes start, stop, estop or a 32-bit number, got 'begin'"},
      {"at 0ms start type=start from=a234567890123456789012345678901234", "key 'from' of verb 'start' takes a name of at most 32 characters, got 'a234567890123456789012345678901234'"},
      {"at 0ms move type=after mask=0x010 count=11\0junk"s, "the line holds a NUL byte"},
      {"at 0ms ball x=1 y=2 colour=" + std::string(300, 'x'), "key 'colour' of verb 'ball' takes " + colour + ", got '" + std::string(200, 'x') + "'..."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto result = host::scenario::Parse("# keys\n" + c.line, "my.scn");
    EXPECT_EQ(result.error, "my.scn:2: " + c.error);
    EXPECT_TRUE(result.events.empty());
  }
  // What each key takes is read, the edges of each range included.
  auto edges = host::scenario::Parse(
      "at 0ms push joint=j offset=-6283185\nat 0ms push joint=j offset=6283185\n"
      "at 0ms distance mm=2147483\nat 0ms distance mm=-0.5\n"
      "at 0ms attitude roll=-1e300 pitch=12.25\n");
  EXPECT_EQ(edges.error, "");
  EXPECT_EQ(edges.events.size(), 5u);
  // Values at the limits and optional keys that must be accepted: a name of exactly 32 characters,
  // a count of 1000, a block of eight numbers. Where a key takes words or a number, as type and
  // command do, a number that matches none of the words, such as 0x7fffffff, is accepted too.
  auto taken = host::scenario::Parse(
      "at 0ms paw leg=3 state=up\nat 0ms ball x=-10000 y=10000 colour=0,255,7 id=0 radius=0\n"
      "at 0ms scene background=black\nat 0ms scene clear=balls\n"
      "at 0ms move type=0x01010009 mask=0xffffffff name=a2345678901234567890123456789012 "
      "id=-1 count=1000 block=1,2,3,4,5,6,7,0x8\n"
      "at 0ms hold service=report\nat 0ms release service=results\n"
      "at 0ms start type=estop name=x from=y to=z mask=0x111 id=010\n"
      "at 0ms colour command=learn channel=-2147483648 row=0xffffffff\n"
      "at 0ms colour command=0x7fffffff channel=0xffffffff\n");
  EXPECT_EQ(taken.error, "");
  // Ten lines, ten events: hold, release and the two scene lines count like the rest.
  EXPECT_EQ(taken.events.size(), 10u);
}

// A file names itself in every error; one that cannot be read says why, and an empty one is an
// empty scenario.
TEST(Scenario, AFileNamesItselfInItsErrors) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/bad.scn",
                     "at 0ms paw leg=all state=down\n\nat 8ms paw leg=4 state=up\n");
  qbxtest::WriteFile(dir + "/empty.scn", "");
  EXPECT_EQ(host::scenario::ParseFile(dir + "/bad.scn").error,
            dir + "/bad.scn:3: key 'leg' of verb 'paw' takes 0, 1, 2, 3 or all, got '4'");
  // No line number here, since no line was read; the reason is the system's own text for a missing
  // file.
  EXPECT_EQ(host::scenario::ParseFile(dir + "/none.scn").error,
            dir + "/none.scn: cannot read: No such file or directory");
  // A folder exists but holds no scenario text, so it is refused with its own reason.
  EXPECT_EQ(host::scenario::ParseFile(dir).error, dir + ": cannot read: not a regular file");
  auto empty = host::scenario::ParseFile(dir + "/empty.scn");
  // A refused scenario has no events either, so ok() is what tells an empty file from a failed
  // one.
  EXPECT_TRUE(empty.ok()) << empty.error;
  EXPECT_TRUE(empty.events.empty());
}

// Arguments read as 32-bit words keep their bit pattern from INT32_MIN up to 0xffffffff; anything
// else, trailing characters included, is refused.
TEST(Scenario, WordsAreThirtyTwoBitsOrRefused) {
  EXPECT_EQ(host::scenario::Word("0x111"), 0x111);
  EXPECT_EQ(host::scenario::Word("-1"), -1);
  // Above INT32_MAX the bits are kept and the sign changes: 4294967295 minus 2^32 is -1, the same
  // word as "-1" gives.
  EXPECT_EQ(host::scenario::Word("0xffffffff"), -1);
  EXPECT_EQ(host::scenario::Word("-2147483648"), INT32_MIN);
  // A leading 0 means octal, so 010 is one eight and no ones.
  EXPECT_EQ(host::scenario::Word("010"), 8);
  // The second and third are just past the two ends of the range: 0xffffffff plus one, and
  // INT32_MIN minus one.
  for (const char* bad : {"", "0x100000000", "-2147483649", "12ms", "x"}) {
    SCOPED_TRACE(bad);
    // Word has no result to carry an error text as Parse does, so a caller passing unchecked text
    // must be ready for the exception.
    EXPECT_THROW(host::scenario::Word(bad), std::invalid_argument);
  }
}

}  // namespace
