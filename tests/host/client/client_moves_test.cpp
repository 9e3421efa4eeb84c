/*
 * Checks how a scenario's move line becomes KinexMessage records. Accepted lines go through the
 * scenario reader and then BuildMoves, and the tests inspect the resulting fields. Malformed
 * values take two separate routes, as text to the reader and as a hand-built event to BuildMoves,
 * because each reports its own error wording.
 */
#include "host/client/client_moves.h"

#include <gtest/gtest.h>

#include <cstring>

namespace host::client {
namespace {

// Adds the newline and returns the line's first event. A parse error is recorded as a non-fatal
// failure and yields a default Event, so the events list is not indexed after a failed parse.
host::scenario::Event Parse(const std::string& line) {
  host::scenario::ParseResult parsed = host::scenario::Parse(line + "\n");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.ok() ? parsed.events.at(0) : host::scenario::Event();
}

TEST(ClientMoves, TypesMasksNamesIdsAndBlocks) {
  std::vector<KinexMessage> moves;
  std::string error;
  ASSERT_TRUE(BuildMoves(Parse("at 5ms move type=after mask=0x111 name=oSitting id=7 block=1,-2"),
                         &moves, &error));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].type, MoveAfter);
  EXPECT_EQ(moves[0].bodyMask, 0x111);
  EXPECT_STREQ(moves[0].name, "oSitting");
  EXPECT_EQ(moves[0].commandID, 7);
  // Three words are read though the line gives two, so the last check shows that a word left out
  // of the block reads as 0.
  int32_t words[3];
  std::memcpy(words, moves[0].customBlock, sizeof words);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], -2);
  EXPECT_EQ(words[2], 0);

  // The last row gives the type as a number, which must come through unchanged instead of being
  // matched to a name.
  const struct {
    const char* type;
    int32_t code;
  } types[] = {{"interrupt", MoveInterrupt}, {"startpos-interrupt", MoveStartPosInterrupt},
               {"startpos", MoveStartPos},   {"stop", MoveStop},
               {"estop", MoveEStop},         {"0x01010009", 0x01010009}};
  for (const auto& t : types) {
    // Emptied for each row so that at(0) can only be the move built from this row's line.
    moves.clear();
    ASSERT_TRUE(
        BuildMoves(Parse(std::string("at 0ms move mask=0x010 type=") + t.type), &moves, &error));
    EXPECT_EQ(moves.at(0).type, t.code) << t.type;
    // None of these lines has an id key, and the command ID is then -1.
    EXPECT_EQ(moves.at(0).commandID, -1) << t.type;
  }
}

TEST(ClientMoves, CountMakesConsecutiveIds) {
  std::vector<KinexMessage> moves;
  std::string error;
  ASSERT_TRUE(BuildMoves(Parse("at 0ms move type=after mask=0x010 name=oStanding id=100 count=3"),
                         &moves, &error));
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].commandID, 100);
  EXPECT_EQ(moves[2].commandID, 102);
}

// A malformed move is refused when the scenario is read, with its line; nothing of it is sent
// later. BuildMoves refuses the same values in an event built elsewhere, with the reason alone.
TEST(ClientMoves, RefusesMalformedEvents) {
  const std::string block = "1 to 8 32-bit numbers separated by commas";
  const std::string word = "a 32-bit number (decimal, 0x hexadecimal or 0 octal)";
  const struct {
    const char* key;
    const char* value;
    std::string read;   // the reader's error
    std::string built;  // BuildMoves' error
  } cases[] = {
      {"type", "aftr",
       "key 'type' of verb 'move' takes interrupt, after, startpos-interrupt, startpos, stop, "
       "estop or a 32-bit number, got 'aftr'",
       "not a 32-bit number: aftr"},
      {"mask", "0x1x", "key 'mask' of verb 'move' takes " + word + ", got '0x1x'",
       "not a 32-bit number: 0x1x"},
      {"block", "1,2,3,4,5,6,7,8,9",
       "key 'block' of verb 'move' takes " + block + ", got '1,2,3,4,5,6,7,8,9'",
       "block over 8 words"},
      {"block", "1,,2", "key 'block' of verb 'move' takes " + block + ", got '1,,2'",
       "not a 32-bit number: "},
      {"count", "0", "key 'count' of verb 'move' takes a whole number from 1 to 1000, got '0'",
       "count out of 1..1000"},
      {"name", "a23456789012345678901234567890123",
       "key 'name' of verb 'move' takes a name of at most 32 characters, got "
       "'a23456789012345678901234567890123'",
       "name longer than 32 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    scenario::Event event;
    event.verb = "move";
    // Valid defaults: a row for type or mask overwrites one of them, other rows add a key, so only
    // the value under test is bad.
    event.args = {{"type", "after"}, {"mask", "1"}};
    event.args[c.key] = c.value;
    std::string line = "at 0ms move";
    for (const auto& [key, value] : event.args) line += " " + key + "=" + value;
    EXPECT_EQ(scenario::Parse("# moves\n" + line, "my.scn").error, "my.scn:2: " + c.read);
    std::vector<KinexMessage> moves;
    std::string error;
    EXPECT_FALSE(BuildMoves(event, &moves, &error));
    EXPECT_EQ(error, c.built);
  }
}

}  // namespace
}  // namespace host::client
