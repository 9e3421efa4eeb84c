/*
 * Checks how a move's block, the row of 32-bit words meant for the engine that plays the motion,
 * is judged and built, by comparing exact words and exact error texts. A line of text goes through
 * scenario::Parse first, and the parsed event then goes to CheckBlock, BlockWords, CheckMove or
 * BuildMoves. Mask and motion name together choose the layout, so the same name on another mask
 * can be judged differently. The expected texts are assembled from shared address and shape
 * constants, so a change to one of those moves many cases at once.
 */
#include "host/client/command_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/client/client_moves.h"

namespace host::client {
namespace {

// The closing words of the three layouts, written as the client prints them in errors: lower-case
// hex without leading zeros, except for the block type, which keeps eight digits. After the type
// come the name's letters, four to a word with the first letter in the lowest byte, so 0x4154 ends
// TRAKTA with T (0x54) and A (0x41).
const std::string kWalkAddress = "0x02000002,0x54494147,0x5f324152,0x53";
const std::string kHeadAddress = "0x02000002,0x4b415254,0x4154";
const std::string kTailAddress = "0x02000002,0x59415753,0x414b";

// Built from kWalkAddress, so it must stay below it: constants of one source file that are set up
// at run time are set up in the order they are written. Three values and four address words make
// the 7. Kick cases use this text too, since a kick shares the walk layout.
const std::string kWalkShape = "is 7 words: walk word, steps, kick angle, then " + kWalkAddress +
                               " (the block type and \"GAITRA2_S\"); got ";
// Five values and three address words make 8, the most words the reader takes for a block.
const std::string kHeadShape = "is 8 words: mode, duration, j1, j2, j3, then " + kHeadAddress +
                               " (the block type and \"TRAKTA\"); got ";
// The tail layout puts j2 before j1, the reverse of the head's order, so swapping them here would
// still look plausible. Words 0 and 4 carry no checked value: the cases put -5 and 9 there and the
// block still fits.
const std::string kTailShape = "is 8 words: unread word, period, j2, j1, unread word, then " +
                               kTailAddress + " (the block type and \"SWAYKA\"); got ";

// The error of a move line: the reader's when it refuses the line, else the client's.
std::string Refusal(const std::string& move) {
  scenario::ParseResult parsed = scenario::Parse("at 0ms move type=after " + move + "\n");
  if (!parsed.ok()) return parsed.error;
  return CheckBlock(parsed.events.at(0));
}

// Gives the block words of a move line, or whatever BlockWords left behind after a recorded
// failure. The checks are EXPECT, not ASSERT, because ASSERT returns without a value and so cannot
// stand in a function that returns one; the `if` therefore has to keep events.at(0) from being
// reached after a failed parse.
std::vector<int32_t> Words(const std::string& move) {
  scenario::ParseResult parsed = scenario::Parse("at 0ms move type=after " + move + "\n");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  std::vector<int32_t> words;
  std::string error;
  if (parsed.ok()) {
    EXPECT_TRUE(BlockWords(parsed.events.at(0), &words, &error)) << error;
  }
  return words;
}

struct Case {
  // Without the "at 0ms move type=after" start, which Refusal adds.
  std::string move;
  std::string error;  // "" when the block fits
};

// Each engine motion's block: the layout's words, a word short, a word long, and each value just
// outside the range its engine plays.
TEST(CommandBlocks, RawWordsFitTheMotionsLayout) {
  // Each prefix ends in "block=" so that a case only appends its words. The mask picks the part:
  // 0x010 for walk and kick, 0x100 for the head, 0x001 for the tail.
  const std::string walk = "mask=0x010 name=oWalking block=";
  const std::string sWalk = "mask=0x010 name=oSWalking block=";
  const std::string kick = "mask=0x010 name=oKicking block=";
  const std::string head = "mask=0x100 name=oMoving block=";
  const std::string track = "mask=0x100 name=oCTracking block=";
  const std::string tail = "mask=0x001 name=oSwinging block=";
  const std::string home = "mask=0x001 name=StayToHome block=";
  const std::string walkTypes = "0x00 to 0x09, 0xe1, 0xe2, 0xf3 or 0xfe";
  const std::string kickRange = "kick angle takes a float from -3.141592 to 3.141592, got ";
  // The reader's own limit of 8 words. A ninth word on a head or tail block is stopped here,
  // before its layout is looked at, whereas an eighth word on a 7-word walk block passes the
  // reader and is refused by the client with "got 8".
  const std::string eight =
      "line 1: key 'block' of verb 'move' takes 1 to 8 32-bit numbers "
      "separated by commas, got '";
  // Accepted cases sit on the edges and refused ones a step beyond. 0xfe07 splits into walk type
  // 0xfe and speed step 7; 0x10101 needs more than 16 bits. 0x40490fd7 is the last float within
  // 3.141592, and its neighbour 0x40490fd8 is already 3.14159203; NaN must be refused too, though
  // it compares as neither too small nor too large. A duration or period may be 0 or at least 32,
  // so 31 fails. The wrong-ending walk case pads the tail address with a 0 to reach 7 words, so
  // that the count cannot be what fails.
  const Case cases[] = {
      {(walk + "0x0101,8,0," + kWalkAddress), ""},
      {(sWalk + "0xfe07,2147483647,0," + kWalkAddress), ""},
      {(walk + "0xf300,1,0," + kWalkAddress), ""},
      {(walk + "0x0101,8," + kWalkAddress), "the walk block of oWalking " + kWalkShape + "6"},
      {(walk + "0x0101,8,0"), "the walk block of oWalking " + kWalkShape + "3"},
      {(walk + "0x0101,8,0," + kWalkAddress + ",0"),
       "the walk block of oWalking " + kWalkShape + "8"},
      {(walk + "0x0101,8,0,0x02000002,0x54494147,0x5f324152,0x54"),
       "the walk block of oWalking ends with " + kWalkAddress +
           " (the block type and \"GAITRA2_S\"), got 0x02000002,0x54494147,0x5f324152,0x54"},
      {(walk + "0,1,0," + kTailAddress + ",0"),
       "the walk block of oWalking ends with " + kWalkAddress +
           " (the block type and \"GAITRA2_S\"), got " + kTailAddress + ",0x0"},
      {(walk + "0x10101,8,0," + kWalkAddress),
       "the walk block of oWalking: walk word takes 0 to 0xffff (walk type in bits 8-15, speed "
       "step in bits 0-7), got 0x10101"},
      {(walk + "0x0a01,8,0," + kWalkAddress),
       "the walk block of oWalking: walk type takes " + walkTypes + ", got 0x0a"},
      {(sWalk + "0xe000,8,0," + kWalkAddress),
       "the walk block of oSWalking: walk type takes " + walkTypes + ", got 0xe0"},
      {(walk + "0x0101,0,0," + kWalkAddress),
       "the walk block of oWalking: steps takes 1 to 2147483647, got 0"},
      // The kick reads neither a walk type nor steps; its angle as far as GAITRA kicks.
      {(kick + "0xf100,0,0x40490fd7," + kWalkAddress), ""},
      {(kick + "0x7777,-1,0xc0490fd7," + kWalkAddress), ""},
      {(kick + "0xf100,0," + kWalkAddress), "the kick block of oKicking " + kWalkShape + "6"},
      {(kick + "0xf100,0,0x40490fd8," + kWalkAddress),
       "the kick block of oKicking: " + kickRange + "3.14159203 (0x40490fd8)"},
      {(kick + "0xf100,0,0xc0490fd8," + kWalkAddress),
       "the kick block of oKicking: " + kickRange + "-3.14159203 (0xc0490fd8)"},
      {(kick + "0xf100,0,0x7fc00000," + kWalkAddress),
       "the kick block of oKicking: " + kickRange + "nan (0x7fc00000)"},
      {(head + "0,1000,-200000,300000,0," + kHeadAddress), ""},
      {(track + "7,0,2147483647,-2147483648,0," + kHeadAddress), ""},
      {(head + "0,32,0,0,0," + kHeadAddress), ""},
      {(head + "0,1000,-200000,300000," + kHeadAddress),
       "the head block of oMoving " + kHeadShape + "7"},
      {(head + "0,1000,-200000,300000,0,0," + kHeadAddress),
       eight + "0,1000,-200000,300000,0,0," + kHeadAddress + "'"},
      {(head + "0,31,0,0,0," + kHeadAddress),
       "the head block of oMoving: duration takes 0 (untimed) or 32 to 2147483647 ms, got 31"},
      {(track + "0,-1,0,0,0," + kHeadAddress),
       "the head block of oCTracking: duration takes 0 (untimed) or 32 to 2147483647 ms, got -1"},
      {(tail + "0,1000,400000,200000,0," + kTailAddress), ""},
      {(home + "-5,0,1047197,-523598,9," + kTailAddress), ""},
      {(tail + "0,32,-1047197,523598,0," + kTailAddress), ""},
      {(tail + "0,1000,400000,200000," + kTailAddress),
       "the tail block of oSwinging " + kTailShape + "7"},
      {(tail + "0,1000,400000,200000,0,0," + kTailAddress),
       eight + "0,1000,400000,200000,0,0," + kTailAddress + "'"},
      {(tail + "0,31,400000,200000,0," + kTailAddress),
       "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 31"},
      {(tail + "0,10,400000,200000,0," + kTailAddress),
       "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 10"},
      {(tail + "0,1000,1047198,0,0," + kTailAddress),
       "the tail block of oSwinging: j2 takes -1047197 to 1047197 microradians, got 1047198"},
      {(home + "0,0,-1047198,0,0," + kTailAddress),
       "the tail block of StayToHome: j2 takes -1047197 to 1047197 microradians, got -1047198"},
      {(tail + "0,1000,0,523599,0," + kTailAddress),
       "the tail block of oSwinging: j1 takes -523598 to 523598 microradians, got 523599"},
      {(tail + "0,1000,0,-523599,0," + kTailAddress),
       "the tail block of oSwinging: j1 takes -523598 to 523598 microradians, got -523599"},
      // Motions that read no block, or another part's motion name, take any words as they are.
      {"mask=0x111 name=SitToStand block=5,6", ""},
      {"mask=0x010 name=oStanding block=1", ""},
      {("mask=0x100 name=oSwinging block=0,10,0,0,0," + kTailAddress), ""},
  };
  for (const Case& c : cases) {
    // The trace puts the move text into a failure message, which otherwise would show only two
    // strings from somewhere in the loop.
    SCOPED_TRACE(c.move);
    EXPECT_EQ(Refusal(c.move), c.error);
  }
}

// The named keys give the very words of the raw form.
TEST(CommandBlocks, NamedKeysGiveTheRawWords) {
  // The raw side shows how keys are packed. walk=0x01 speed=010 becomes 0x01 << 8 | 10 = 0x010a,
  // and angle=0.5 becomes the bits of that float, 0x3f000000. A kick with leg=0 gives the word
  // 0xf100 and leg=1 gives 0; mode=relative gives 5, absolute or no mode gives 0. Values left out
  // become 0, and the order of the keys does not matter.
  const struct {
    const char* named;
    std::string raw;
  } cases[] = {
      {"mask=0x010 name=oWalking walk=1 speed=1 steps=4", "0x0101,4,0," + kWalkAddress},
      {"mask=0x010 name=oSWalking walk=0xe1 speed=0 steps=12", "0xe100,12,0," + kWalkAddress},
      {"mask=0x010 name=oWalking steps=8 speed=2 walk=0xfe", "0xfe02,8,0," + kWalkAddress},
      // Numbers are decimal as the reader takes them: 010 is ten, 08 eight.
      {"mask=0x010 name=oWalking walk=0x01 speed=010 steps=08", "0x010a,8,0," + kWalkAddress},
      {"mask=0x010 name=oKicking leg=0 angle=0.5", "0xf100,0,0x3f000000," + kWalkAddress},
      {"mask=0x010 name=oKicking leg=1", "0,0,0," + kWalkAddress},
      {"mask=0x100 name=oMoving duration=1000 j1=-200000 j2=300000",
       "0,1000,-200000,300000,0," + kHeadAddress},
      {"mask=0x100 name=oMoving mode=relative duration=200 j1=100000 j2=-100000 j3=7",
       "5,200,100000,-100000,7," + kHeadAddress},
      {"mask=0x100 name=StayToHome duration=0 mode=absolute", "0,0,0,0,0," + kHeadAddress},
      {"mask=0x001 name=oSwinging period=600 j2=100000 j1=400000",
       "0,600,100000,400000,0," + kTailAddress},
      {"mask=0x001 name=oMoving period=0 j1=-523598", "0,0,0,-523598,0," + kTailAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string line = c.named;
    // Keeps the mask and name and swaps the named keys for a raw block. The search for the space
    // starts at "name=" to pass over the one after the mask: in the first case "name=" is at 11
    // and the space found is at 24, leaving "mask=0x010 name=oWalking". The cases must therefore
    // write mask and name first, with the block keys after them.
    const std::string raw = line.substr(0, line.find(' ', line.find("name="))) + " block=" + c.raw;
    const std::vector<int32_t> words = Words(raw);
    EXPECT_EQ(Words(c.named), words);
    // Two empty results would compare equal, so a form that gave no words at all has to be caught
    // separately.
    EXPECT_FALSE(words.empty());
  }
}

// Named keys are refused where they give no block of the motion, or no block its engine plays.
TEST(CommandBlocks, NamedKeysAreRefusedWhereTheyDoNotFit) {
  // Lacks steps and ends in a space, so that a case can complete it and then add the one key that
  // does not belong.
  const std::string walkKeys = "mask=0x010 name=oWalking walk=1 speed=1 ";
  // Some ranges are checked in two places. The reader bounds speed, steps and angle as written and
  // quotes the text; the client then judges the finished word. That is how angle=3.141592 passes
  // the reader and is refused afterwards: rounding to a float lifts it to 0x40490fd8. A duration
  // of 31 or a period of 10 also passes the reader and fails only against the motion's layout.
  const Case cases[] = {
      {"mask=0x010 name=oWalking walk=1 speed=1", "the walk block of oWalking needs key 'steps'"},
      {"mask=0x010 name=oKicking angle=1", "the kick block of oKicking needs key 'leg'"},
      {"mask=0x100 name=oMoving j1=5", "the head block of oMoving needs key 'duration'"},
      {"mask=0x001 name=oSwinging j2=5", "the tail block of oSwinging needs key 'period'"},
      {(walkKeys + "steps=4 period=600"),
       "key 'period' of verb 'move' is no value of the walk block of oWalking, which takes walk, "
       "speed, steps"},
      {"mask=0x001 name=oSwinging period=600 j3=1",
       "key 'j3' of verb 'move' is no value of the tail block of oSwinging, which takes period, "
       "j2, j1"},
      {(walkKeys + "steps=4 block=1"),
       "key 'walk' of verb 'move' names a block value: give the block as raw words (block=) or "
       "as named keys, not both"},
      {"mask=0x111 name=oSitting steps=4",
       "key 'steps' of verb 'move' names a block value, but name=oSitting on mask 0x111 is no "
       "motion that reads one"},
      {"mask=0x010 steps=4",
       "key 'steps' of verb 'move' names a block value, but the move names no motion"},
      // A name from the file is quoted escaped, as every refusal quotes the file's text.
      {"mask=0x111 name=o\x1b[2J steps=4",
       "key 'steps' of verb 'move' names a block value, but name=o\\x1b[2J on mask 0x111 is no "
       "motion that reads one"},
      {"mask=0x010 name=oWalking walk=0x100 speed=0 steps=4",
       "key 'walk' of verb 'move' takes a walk type from 0 to 0xff, got '0x100'"},
      {"mask=0x010 name=oWalking walk=0x0a speed=0 steps=4",
       "the walk block of oWalking: walk type takes 0x00 to 0x09, 0xe1, 0xe2, 0xf3 or 0xfe, got "
       "0x0a"},
      {"mask=0x010 name=oWalking walk=1 speed=256 steps=4",
       "line 1: key 'speed' of verb 'move' takes a whole number from 0 to 255, got '256'"},
      {"mask=0x010 name=oWalking walk=1 speed=1 steps=0",
       "line 1: key 'steps' of verb 'move' takes a whole number from 1 to 2147483647, got '0'"},
      // 3.141592 is the largest angle GAITRA kicks at, but as a float it is a little larger.
      {"mask=0x010 name=oKicking leg=0 angle=3.141592",
       "the kick block of oKicking: kick angle takes a float from -3.141592 to 3.141592, got "
       "3.14159203 (0x40490fd8)"},
      {"mask=0x010 name=oKicking leg=0 angle=3.1416",
       "line 1: key 'angle' of verb 'move' takes a finite number from -3.141592 to 3.141592, got "
       "'3.1416'"},
      {"mask=0x100 name=oMoving duration=31",
       "the head block of oMoving: duration takes 0 "
       "(untimed) or 32 to 2147483647 ms, got 31"},
      {"mask=0x001 name=oSwinging period=10",
       "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 10"},
      {"mask=0x001 name=oSwinging period=600 j2=1047198",
       "the tail block of oSwinging: j2 takes -1047197 to 1047197 microradians, got 1047198"},
      {"mask=0x100 name=oMoving duration=1000 mode=rel",
       "line 1: key 'mode' of verb 'move' takes absolute or relative, got 'rel'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    EXPECT_EQ(Refusal(c.move), c.error);
  }
}

// A move of a body part the model lacks is refused for that model only; a model the client does
// not know leaves it to the robot, which refuses the model.
TEST(CommandBlocks, AMoveOfABodyPartTheModelLacksIsRefused) {
  // CheckMove adds the model to the question. Mask 0x111 contains the tail's bit yet is accepted
  // for the QBX-120, because it addresses the whole body and not the missing part. The refused
  // mask is quoted as written, '0x001' or '1', though both are the same number. The period=10 case
  // shows that a model with a tail still has its block checked.
  const struct {
    const char* move;
    const char* design;
    std::string error;
  } cases[] = {
      {"mask=0x001 name=oSwinging period=600", "QBX-120",
       "key 'mask' of verb 'move' takes a body part of the QBX-120, which has no tail, got "
       "'0x001'"},
      {"mask=1 name=oStanding", "QBX-120",
       "key 'mask' of verb 'move' takes a body part of the QBX-120, which has no tail, got '1'"},
      {"mask=0x001 name=oSwinging period=600", "QBX-110", ""},
      {"mask=0x100 name=oMoving duration=1000", "QBX-120", ""},
      {"mask=0x010 name=oStanding", "QBX-120", ""},
      {"mask=0x111 name=oStanding", "QBX-120", ""},
      {"mask=0x001 name=oSwinging period=10", "QBX-110",
       "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 10"},
      {"mask=0x001 name=oSwinging period=600", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " " + c.move);
    scenario::ParseResult parsed =
        scenario::Parse(std::string("at 0ms move type=after ") + c.move + "\n");
    // ASSERT ends the test here, since events.at(0) on a failed parse could throw and hide the
    // reader's error.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(CheckMove(parsed.events.at(0), c.design), c.error);
  }
}

// BuildMoves sends the block the keys give, and refuses to send one that does not fit.
TEST(CommandBlocks, MovesCarryTheBlock) {
  // Both lines must parse: the second one's period of 10 is left to the client, so the refusal
  // below comes from BuildMoves itself.
  scenario::ParseResult parsed = scenario::Parse(
      "at 0ms move type=after mask=0x001 name=oSwinging id=3 count=2 period=600 j2=100000\n"
      "at 0ms move type=after mask=0x001 name=oSwinging period=10\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  std::vector<KinexMessage> moves;
  std::string error;
  ASSERT_TRUE(BuildMoves(parsed.events[0], &moves, &error)) << error;
  ASSERT_EQ(moves.size(), 2u);
  // The unread word, period 600, j2 100000, j1 left at 0, the second unread word, then the tail
  // address.
  const int32_t expected[8] = {0, 600, 100000, 0, 0, 0x02000002, 0x59415753, 0x414b};
  // count=2 made two messages, and both must carry the full block, not just the first. Copying the
  // bytes out lets the 8 words be compared as numbers.
  for (const KinexMessage& m : moves) {
    int32_t words[8];
    std::memcpy(words, m.customBlock, sizeof words);
    EXPECT_EQ(std::vector<int32_t>(words, words + 8), std::vector<int32_t>(expected, expected + 8));
  }
  // Emptied between calls so that the next size counts the messages of one call alone.
  moves.clear();
  // A count is decimal too, as the reader takes it.
  ASSERT_TRUE(BuildMoves(
      scenario::Parse("at 0ms move type=after mask=0x010 count=08\n").events.at(0), &moves, &error))
      << error;
  // Reading 08 as octal would stop at the 8 and give 0. This move has neither a name nor a block,
  // and is built all the same.
  EXPECT_EQ(moves.size(), 8u);
  // Has to be empty before the refused move, or the last check could not tell a message added by
  // that call from the eight already there.
  moves.clear();
  EXPECT_FALSE(BuildMoves(parsed.events[1], &moves, &error));
  EXPECT_EQ(error,
            "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 10");
  // A refusal must leave no message behind that a caller might still send.
  EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace host::client
