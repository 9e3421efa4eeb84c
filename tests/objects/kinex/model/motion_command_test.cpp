/*
 * Tests MotionCommand, a copyable value made of a target, a kind, two ids and a 32-byte block, and
 * CommandBuffer, the ordered list that holds such commands. The command tests build values through
 * fields, constructors and setters, then compare them by equality, by return codes of 1 or 0 and
 * by the text from Printed. The buffer tests push at both ends and then edit or remove from the
 * front, so their later expectations depend on the calls before them.
 */
#include "objects/kinex/model/motion_command.h"
#include "objects/kinex/model/command_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

using Block = std::array<uint8_t, 40>;

// Byte i holds first + i, modulo 256. The 40 bytes are 8 more than a command's block, which gives
// a length of 33 real source bytes and leaves room to notice a write past 32.
Block Pattern(uint8_t first) {
  Block b;
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(first + i);
  return b;
}

std::string Printed(const MotionCommand& c) {
  std::ostringstream os;
  c.Print(os);
  return os.str();
}

// A command is a plain copyable value whose fields come in this order: target, kind, stopAfter,
// node, arc, id_, clientID, block.
static_assert(std::is_trivially_copyable_v<MotionCommand>);
static_assert(offsetof(MotionCommand, target) < offsetof(MotionCommand, kind));
static_assert(offsetof(MotionCommand, kind) < offsetof(MotionCommand, stopAfter));
static_assert(offsetof(MotionCommand, stopAfter) < offsetof(MotionCommand, node));
static_assert(offsetof(MotionCommand, node) < offsetof(MotionCommand, arc));
static_assert(offsetof(MotionCommand, arc) < offsetof(MotionCommand, id_));
static_assert(offsetof(MotionCommand, id_) < offsetof(MotionCommand, clientID));
static_assert(offsetof(MotionCommand, clientID) < offsetof(MotionCommand, block));
static_assert(sizeof(MotionCommand::block) == 32);

TEST(MotionCommand, FieldsSetByNameAreTheCommand) {
  MotionCommand command;
  command.target = MotionCommand::kPosture;
  command.node.id = 3;
  command.kind = MotionCommand::kDummy;
  command.id_ = 5;
  command.stopAfter = true;
  EXPECT_EQ(Printed(command), "\tid_ = 0x5 node 3 dummy -> stop \n");
  EXPECT_EQ(command.IsDummy(), 1);
  // The constructor and setter must reach the same value as the plain field writes above, with
  // nothing extra that would break equality.
  MotionCommand built(NodeID(3), MotionCommand::kDummy, 5);
  built.SetStopAfter();
  EXPECT_EQ(command, built);

  MotionCommand copy = command;
  copy.block[31] = 1;  // the last block byte counts for equality, and the original keeps its own
  EXPECT_NE(copy, command);
  EXPECT_EQ(command.HasBlock(), 0);
  EXPECT_EQ(copy.HasBlock(), 1);
  copy.clientID = 12;
  EXPECT_EQ(command.clientID, -1);
}

TEST(MotionCommand, SetBlockCopiesUpTo32BytesAndZeroesTheRest) {
  const Block source = Pattern(1);
  struct Case {
    int length;
    int result;
    int copied;  // bytes of the new pattern in the block afterwards; -1: old block kept
  };
  // Length 0 is accepted and empties the block, 32 is the largest length accepted, and 33 is
  // refused without touching the old bytes.
  const Case cases[] = {{0, 1, 0}, {5, 1, 5}, {32, 1, 32}, {33, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MotionCommand command;
    // Starting at 100 keeps the old bytes, 100 to 131, different from both the new pattern, 1 to
    // 32, and zero, so the source of a wrong byte can be told.
    const Block old = Pattern(100);
    ASSERT_EQ(command.SetBlock(32, old.data()), 1);
    EXPECT_EQ(command.SetBlock(c.length, source.data()), c.result);
    for (int i = 0; i < kBlockSize; ++i) {
      // For length 5, byte 4 must be 5 from the source and byte 5 must be 0. For the refused
      // length 33, byte 5 must still be 105.
      uint8_t expected = c.copied < 0 ? old[i] : (i < c.copied ? source[i] : 0);
      EXPECT_EQ(command.block[i], expected) << "byte " << i;
    }
    // After a refusal the old block still counts, so a copied value of -1 expects 1 here as well.
    EXPECT_EQ(command.HasBlock(), c.copied != 0 ? 1 : 0);
  }
}

TEST(MotionCommand, GetBlockNeedsExactly32Bytes) {
  const Block source = Pattern(1);
  MotionCommand command(Arc(2, NodeID(0), NodeID(1)), MotionCommand::kNormal, 4, 9, 32,
                        source.data());
  // Zeroed first, so the refused read of 16 bytes can be shown to write nothing.
  Block out{};
  EXPECT_EQ(command.GetBlock(16, out.data()), 0);
  EXPECT_EQ(out, Block{});
  EXPECT_EQ(command.GetBlock(32, out.data()), 1);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], source[i]);
  // The first byte behind the block shows whether the read went past 32 bytes.
  EXPECT_EQ(out[32], 0);
  command.ClearBlock();
  EXPECT_EQ(command.HasBlock(), 0);
  // Length 0 goes with a null pointer and gives a command without a block.
  MotionCommand empty(Arc(2, NodeID(0), NodeID(1)), MotionCommand::kNormal, 4, 9, 0, nullptr);
  EXPECT_EQ(empty.HasBlock(), 0);
}

TEST(MotionCommand, ConstructorsFillTheirFieldsAndDefaultTheRest) {
  const Arc arc(3, NodeID(1), NodeID(2));
  const MotionCommand plain;
  EXPECT_EQ(plain.target, MotionCommand::kNoTarget);
  EXPECT_EQ(plain.kind, MotionCommand::kNormal);
  EXPECT_FALSE(plain.stopAfter);
  EXPECT_EQ(plain.id_, 0xFFFFFFFFu);
  EXPECT_EQ(plain.clientID, -1);
  EXPECT_EQ(plain.node.id, 0xFFFFFFFFu);
  EXPECT_EQ(plain.arc.id, 0xFFFFFFFFu);

  // Both a node and an arc are stored, but the command still aims at the posture; the arc does not
  // make it a motion command.
  const MotionCommand startPosture(NodeID(1), arc, MotionCommand::kNormal, 8, 21);
  EXPECT_EQ(startPosture.target, MotionCommand::kPosture);
  EXPECT_EQ(startPosture.node, NodeID(1));
  EXPECT_EQ(startPosture.arc, arc);
  EXPECT_EQ(startPosture.id_, 8u);
  EXPECT_EQ(startPosture.clientID, 21);

  MotionCommand retargeted = startPosture;
  // Changing the target breaks equality but not SameID, which therefore must not be used to tell
  // whether two commands are equal.
  retargeted.SetTarget(arc);
  EXPECT_EQ(retargeted.target, MotionCommand::kMotion);
  EXPECT_NE(retargeted, startPosture);
  EXPECT_EQ(retargeted.SameID(startPosture), 1);

  const uint8_t one = 1;
  MotionCommand withBlock(arc, MotionCommand::kNormal, 8, 21, 1, &one);
  MotionCommand withoutBlock(arc, MotionCommand::kNormal, 8, 21, 0, nullptr);
  EXPECT_NE(withBlock, withoutBlock);  // block bytes count for equality
  EXPECT_EQ(MotionCommand(MotionCommand::kDummy, 5).IsDummy(), 1);
  EXPECT_EQ(MotionCommand(NodeID(2), MotionCommand::kInterpolate, 5).IsInterpolate(), 1);
}

TEST(MotionCommand, PrintFormats) {
  MotionCommand stopped(NodeID(2), MotionCommand::kNormal, 0x1A, 4);
  EXPECT_EQ(stopped.SetStopAfter(), 1);
  // Ids are printed in hexadecimal and node or arc numbers in unsigned decimal: 4000000000 does
  // not fit an int32_t and would come out negative if it were printed as one.
  struct Case {
    MotionCommand command;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {MotionCommand(MotionCommand::kDummy, 5), "\tid_ = 0x5 dummy \n"},
      {MotionCommand(MotionCommand::kEStop, 0xFFFFFFFF), "\tid_ = 0xffffffff estop \n"},
      {MotionCommand(NodeID(3), MotionCommand::kInterpolate, 0), "\tid_ = 0x0 node 3 interpolate \n"},
      {MotionCommand(Arc(4000000000u, NodeID(0), NodeID(1)), MotionCommand::kNormal, 0x80000000, 1, 0,
                     nullptr),
       "\tid_ = 0x80000000 arc  4000000000 normal \n"},
      {MotionCommand(Arc(7, NodeID(1), NodeID(1)), MotionCommand::kRepeat, 0x10, -1, 0, nullptr),
       "\tid_ = 0x10 arc  7 estop \n"},
      {stopped, "\tid_ = 0x1a node 2 normal -> stop \n"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Printed(c.command), c.expected);
}

TEST(CommandBuffer, OrderAndEditing) {
  CommandBuffer buffer;
  MotionCommand out;
  // On an empty buffer the calls that need a front command return 0, and so does Clear, but
  // KeepFront returns 1.
  EXPECT_EQ(buffer.PopFront(), 0);
  EXPECT_EQ(buffer.Front(out), 0);
  EXPECT_EQ(buffer.Clear(), 0);
  EXPECT_EQ(buffer.SetStopAfterFront(), 0);
  EXPECT_EQ(buffer.KeepFront(), 1);
  EXPECT_EQ(buffer.NotEmpty(), 0);

  // The buffer grows as 10; 10 11; 9 10 11; 8 9 10 11; then 12 and 13 join at the back. The ids
  // are chosen so that the final order is ascending.
  buffer.PushBack(NodeID(1), MotionCommand::kNormal, 10, 100);
  buffer.PushBack(MotionCommand::kDummy, 11);
  buffer.PushFront(MotionCommand::kEStop, 9);
  buffer.PushFront(NodeID(2), MotionCommand::kInterpolate, 8, -1);
  buffer.PushBack(Arc(0, NodeID(0), NodeID(1)), MotionCommand::kNormal, 12, 101, 0, nullptr);
  buffer.PushBack(NodeID(3), Arc(1, NodeID(3), NodeID(4)), MotionCommand::kNormal, 13, 102);
  ASSERT_EQ(buffer.Size(), 6);
  const SequenceID order[] = {8, 9, 10, 11, 12, 13};
  int i = 0;
  for (const MotionCommand& c : buffer.Commands()) EXPECT_EQ(c.id_, order[i++]);

  // The result tells the place: 1 for the front command, 2 for one further back, 0 when no posture
  // command has the id. Id 13 also carries an arc but still counts as a posture command.
  EXPECT_EQ(buffer.FindPostureCommand(8), 1);
  EXPECT_EQ(buffer.FindPostureCommand(10), 2);
  EXPECT_EQ(buffer.FindPostureCommand(13), 2);
  EXPECT_EQ(buffer.FindPostureCommand(9), 0);   // no target
  EXPECT_EQ(buffer.FindPostureCommand(12), 0);  // motion target

  // The mark belongs to command 8 and leaves with it, so command 9, the next front, must come out
  // unmarked.
  EXPECT_EQ(buffer.SetStopAfterFront(), 1);
  EXPECT_EQ(buffer.PopFront(), 1);
  EXPECT_EQ(buffer.Front(out), 1);
  EXPECT_EQ(out.id_, 9u);
  EXPECT_FALSE(out.stopAfter);
  // Drops the commands behind the front: of 9 to 13, just 9 remains.
  EXPECT_EQ(buffer.KeepFront(), 1);
  EXPECT_EQ(buffer.Size(), 1);
  EXPECT_EQ(buffer.Front(out), 1);
  EXPECT_EQ(out.id_, 9u);
  EXPECT_EQ(buffer.Clear(), 1);
  EXPECT_EQ(buffer.Size(), 0);
}

TEST(CommandBuffer, PrintsEveryCommandFrontFirst) {
  CommandBuffer buffer;
  buffer.PushBack(NodeID(1), MotionCommand::kNormal, 10, 100);
  buffer.PushBack(MotionCommand::kDummy, 11);
  std::ostringstream os;
  buffer.Print(os);
  EXPECT_EQ(os.str(), "\tid_ = 0xa node 1 normal \n\tid_ = 0xb dummy \n");
}

}  // namespace
