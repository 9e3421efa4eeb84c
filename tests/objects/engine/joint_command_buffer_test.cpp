#include "objects/engine/joint_command_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/shm/rc_region.h"
#include "services/vectors/vector_layout.h"
#include "tests/objects/engine/fake_platform.h"

namespace {

using qbxtest::FakeKernel;
using qbxtest::FakePlatform;

class JointCommandBufferTest : public testing::Test {
 protected:
  FakeKernel kernel;
  FakePlatform robot{kernel};

  static const VectorItemInfo& Item(const JointCommandBuffer& b, int j) {
    return *vec::ItemInfo(b.Region()->Base(), j);
  }
  static int32_t Frame(const JointCommandBuffer& b, int j, int f) {
    return vec::ItemFrames<OCommandFrame>(b.Region()->Base(), Item(b, j))[f].value;
  }
};

TEST_F(JointCommandBufferTest, AllocateMakesTheVectorAndOnlyLowersMaxFrames) {
  JointCommandBuffer b;
  EXPECT_EQ(b.MaxFrames(), 16);
  ASSERT_EQ(b.Allocate(3, 1), 0);
  EXPECT_EQ(b.MaxFrames(), 1);
  EXPECT_EQ(vec::Header(b.Region()->Base())->numItemsInUse, 3);
  EXPECT_EQ(b.Region()->NumberOfReference(), 1);
  EXPECT_TRUE(b.IsFree());
  ASSERT_EQ(b.Allocate(3, 20), 0);
  EXPECT_EQ(b.MaxFrames(), 1);
  b.Free();
  EXPECT_EQ(b.Region(), nullptr);
  EXPECT_FALSE(b.IsFree());
}

TEST_F(JointCommandBufferTest, OpenJointBindsTheSlotThenResetsItsGains) {
  JointCommandBuffer b;
  ASSERT_EQ(b.Allocate(2, 1), 0);
  EXPECT_EQ(b.OpenJoint(1, "PRM:/r2/c1-Joint2:j1"), 0);
  EXPECT_EQ(robot.opened, std::vector<std::string>{"PRM:/r2/c1-Joint2:j1"});
  ASSERT_EQ(robot.controls.size(), 2u);
  EXPECT_EQ(robot.controls[0].command, velor::kEnableJointGain);
  EXPECT_EQ(robot.controls[0].data, (std::vector<uint8_t>{0xe9, 0x03, 0, 0}));  // 1001
  // The reset reaches the joint's own primitive, not the unbound slot's -1.
  EXPECT_EQ(robot.GainRequests(), (std::vector<std::vector<int>>{{1001, 0, 0, 0, 14, 2, 15}}));
  EXPECT_EQ(Item(b, 1).dataType, 259);
  EXPECT_EQ(Item(b, 1).primitiveID, 1001);
  EXPECT_EQ(Item(b, 1).numFrames, 1);
  EXPECT_EQ(b.PrimitiveID(1), 1001);
  EXPECT_EQ(Item(b, 0).primitiveID, -1);
  EXPECT_EQ(b.Gains().P(1), 0);
  b.Free();
}

TEST_F(JointCommandBufferTest, OpenJointFailuresLeaveTheSlotUnbound) {
  JointCommandBuffer b;
  ASSERT_EQ(b.Allocate(2, 1), 0);
  robot.unknownLocators.insert("PRM:/nowhere");
  EXPECT_EQ(b.OpenJoint(0, "PRM:/nowhere"), 3);
  EXPECT_EQ(b.OpenJoint(2, "PRM:/r2/c1-Joint2:j1"), oINVALID_ARG);
  EXPECT_EQ(b.OpenJoint(-1, "PRM:/r2/c1-Joint2:j1"), oINVALID_ARG);
  EXPECT_TRUE(robot.controls.empty());
  EXPECT_EQ(Item(b, 0).dataType, 0);
  EXPECT_EQ(Item(b, 0).primitiveID, -1);
  b.Free();
}

TEST_F(JointCommandBufferTest, FramesGoIntoTheirSlotsAndNowhereElse) {
  JointCommandBuffer b;
  ASSERT_EQ(b.Allocate(2, 1), 0);
  b.SetJointValue(0, 0, 111);
  b.SetJointValue(1, 0, -222);
  b.SetJointValue(1, 1, 333);  // beyond maxFrames
  EXPECT_EQ(Frame(b, 0, 0), 111);
  EXPECT_EQ(Frame(b, 1, 0), -222);
  EXPECT_NE(Frame(b, 1, 1), 333);
  b.SetFrameCount(1);
  EXPECT_EQ(Item(b, 0).numFrames, 1);
  EXPECT_EQ(Item(b, 1).numFrames, 1);
  b.SetFrameCount(0);
  EXPECT_EQ(Item(b, 0).numFrames, 0);
  EXPECT_EQ(Item(b, 1).numFrames, 0);
  b.Free();
}

// A joint outside the vector can only come from a fault in the engine's own joint list: the
// program stops naming the broken invariant, through either form of the call. Without a vector
// there is nothing to write, and nothing is demanded.
TEST_F(JointCommandBufferTest, AJointOutsideTheVectorStopsTheProgram) {
  const std::string broken =
      "joint_command_buffer\\.cpp:[0-9]+: invariant broken: joint >= 0 && joint < numJoints_\n";
  JointCommandBuffer unmade;
  unmade.SetJointValue(5, 0, 1);
  unmade.SetJointValue(5, 0, 1, 1, 2, 3);
  EXPECT_TRUE(robot.GainRequests().empty());
  JointCommandBuffer b;
  ASSERT_EQ(b.Allocate(2, 1), 0);
  for (int joint : {2, -1}) {
    SCOPED_TRACE(joint);
    EXPECT_DEATH(b.SetJointValue(joint, 0, 444), testing::ContainsRegex(broken));
    EXPECT_DEATH(b.SetJointValue(joint, 0, 444, 1, 2, 3), testing::ContainsRegex(broken));
  }
  b.Free();
}

// Both buffers of an engine write the same joints: a gain sent through one is in force for the
// other, so the decision to send follows what the platform has, not what one buffer sent last.
TEST_F(JointCommandBufferTest, GainsAreSentOnlyWhenThePlatformHasOthers) {
  JointGainMirror gains;
  JointCommandBuffer buffer[2] = {JointCommandBuffer(&gains), JointCommandBuffer(&gains)};
  for (JointCommandBuffer& b : buffer) {
    ASSERT_EQ(b.Allocate(1, 1), 0);
    ASSERT_EQ(b.OpenJoint(0, "PRM:/r2/c1-Joint2:j1"), oSUCCESS);
  }
  robot.controls.clear();
  struct Step {
    int buffer;
    uint8_t p, i, d;
    OStatus platform;  // the answer to a gain request
    bool sent;
  };
  // clang-format off
  const Step steps[] = {
      {0, 10, 1, 1, 0, true},   {0, 10, 1, 1, 0, false}, {1, 10, 1, 1, 0, false},
      {1, 0, 0, 0, 0, true},    {0, 10, 1, 1, 0, true},  {0, 10, 1, 2, 6, true},
      {1, 10, 1, 2, 0, true},   // the refused request is asked again
      {1, 10, 1, 2, 0, false},
  };
  // clang-format on
  size_t expected = 0;
  for (size_t n = 0; n < std::size(steps); ++n) {
    SCOPED_TRACE(n);
    const Step& s = steps[n];
    robot.gainStatus = s.platform;
    buffer[s.buffer].SetJointValue(0, 0, 0, s.p, s.i, s.d);
    expected += s.sent ? 1 : 0;
    ASSERT_EQ(robot.GainRequests().size(), expected);
  }
  EXPECT_EQ(robot.GainRequests().back(), (std::vector<int>{1002, 10, 1, 2, 14, 2, 15}));
  // After another engine may have run, every joint's gains go out again with the next frame.
  gains.Forget();
  buffer[0].SetJointValue(0, 0, 0, 10, 1, 2);
  EXPECT_EQ(robot.GainRequests().size(), expected + 1);
  for (JointCommandBuffer& b : buffer) b.Free();
}

TEST_F(JointCommandBufferTest, BufferIsFreeOnlyWithItsOwnReferenceLeft) {
  JointCommandBuffer b;
  ASSERT_EQ(b.Allocate(1, 1), 0);
  b.Region()->AddReference();  // the platform holds it while it plays
  EXPECT_FALSE(b.IsFree());
  b.Region()->RemoveReference();
  EXPECT_TRUE(b.IsFree());
  b.Free();
}

}  // namespace
