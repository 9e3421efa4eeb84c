#include "host/client/client_moves.h"

#include <gtest/gtest.h>

#include <cstring>

namespace host::client {
namespace {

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
  int32_t words[3];
  std::memcpy(words, moves[0].customBlock, sizeof words);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], -2);
  EXPECT_EQ(words[2], 0);

  const struct {
    const char* type;
    int32_t code;
  } types[] = {{"interrupt", MoveInterrupt}, {"startpos-interrupt", MoveStartPosInterrupt},
               {"startpos", MoveStartPos},   {"stop", MoveStop},
               {"estop", MoveEStop},         {"0x01010009", 0x01010009}};
  for (const auto& t : types) {
    moves.clear();
    ASSERT_TRUE(
        BuildMoves(Parse(std::string("at 0ms move mask=0x010 type=") + t.type), &moves, &error));
    EXPECT_EQ(moves.at(0).type, t.code) << t.type;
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

TEST(ClientMoves, RefusesMalformedEvents) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"at 0ms move type=walk mask=0x010", "line 1: not a 32-bit number: walk"},
      {"at 0ms move type=after mask=0x1x", "line 1: not a 32-bit number: 0x1x"},
      {"at 0ms move type=after mask=1 block=1,2,3,4,5,6,7,8,9", "line 1: block over 8 words"},
      {"at 0ms move type=after mask=1 count=0", "line 1: count out of 1..1000"},
      {"at 0ms move type=after mask=1 name=a23456789012345678901234567890123",
       "line 1: name longer than 32 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<KinexMessage> moves;
    std::string error;
    EXPECT_FALSE(BuildMoves(Parse(c.line), &moves, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace host::client
