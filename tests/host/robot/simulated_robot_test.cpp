#include "host/robot/simulated_robot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/control_numbers.h"
#include "tests/support/fake_kernel.h"

namespace {

constexpr int32_t kHead1 = 0x1000;  // PRM:/r1/c1-Joint2:j1
constexpr int32_t kLegR4 = 0x1010;  // PRM:/r4/c1-Joint2:j1 on a QBX-110

// A command vector as an engine fills it: one item per joint, the given frames each.
struct CommandVector {
  qbxtest::FakeKernel* kernel;
  MemoryRegionID id = 0;
  void* base = nullptr;

  CommandVector(qbxtest::FakeKernel& k,
                const std::vector<std::pair<int32_t, std::vector<int32_t>>>& items)
      : kernel(&k) {
    EXPECT_EQ(VELOR::NewCommandVectorData(static_cast<int>(items.size()), &id, &base), 0);
    vec::Header(base)->numItemsInUse = static_cast<int32_t>(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      VectorItemInfo* info = vec::ItemInfo(base, static_cast<int>(i));
      info->dataType = vec::kCommandDataTypeJoint;
      info->primitiveID = items[i].first;
      info->numFrames = static_cast<int32_t>(items[i].second.size());
      auto* frames = vec::ItemFrames<OCommandFrame>(base, *info);
      for (size_t f = 0; f < items[i].second.size(); ++f) frames[f] = {items[i].second[f], 0};
    }
  }
  size_t size() const { return vec::Header(base)->regionSize; }
};

class SimulatedRobotTest : public ::testing::Test {
 protected:
  void Gains(int32_t id, uint16_t p, uint16_t i, uint16_t d) {
    OJointGainRecord r{id, {p, i, d, 14, 2, 15}};
    ASSERT_EQ(
        sim.Control(velor::kSetJointGain, reinterpret_cast<uint8_t*>(&r), sizeof r, nullptr, 0), 0);
    ASSERT_EQ(sim.Control(velor::kEnableJointGain, reinterpret_cast<uint8_t*>(&id), 4, nullptr, 0),
              0);
  }
  host::scenario::Event Event(const std::string& line) {
    auto parsed = host::scenario::Parse(line);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.events.at(0);
  }

  qbxtest::FakeKernel kernel;
  std::ostringstream trace;
  host::robot::SimulatedRobot sim{*host::robot::ModelByDesign("QBX-110"), &trace};
};

// The sensor frame has room for the model's items alone: a model whose own table places a
// primitive beyond them stops the robot before it plays, rather than leaving it out of every frame.
TEST(SimulatedRobotModel, AnItemBeyondTheSensorFrameStopsTheRobot) {
  using host::robot::Kind;
  host::robot::Model model{"QBX-110", 2, {{Kind::Joint, "PRM:/r1/c1-Joint2:j1", 0x1000, 1, 0}}};
  { host::robot::SimulatedRobot fits(model, nullptr); }
  model.primitives.push_back({Kind::Paw, "PRM:/r4/c1/c2/c3/c4-PawSwitch:s1", 0x1002, 2, 0});
  EXPECT_DEATH({ host::robot::SimulatedRobot robot(model, nullptr); },
               "simulated_robot\\.cpp:[0-9]+: invariant broken: p\\.item < model_\\.sensorItems\n");
}

TEST_F(SimulatedRobotTest, OpenGivesTheModelsIdsOnly) {
  int32_t id = 0;
  EXPECT_EQ(sim.Open("PRM:/r4/c1-Joint2:j1", &id), 0);
  EXPECT_EQ(id, kLegR4);
  id = 5;
  EXPECT_EQ(sim.Open("PRM:/r9/c1-Joint2:j1", &id), 16);
  EXPECT_EQ(id, 5);
}

TEST_F(SimulatedRobotTest, PlaysOneFramePerJointPerTickInArrivalOrder) {
  CommandVector a(kernel, {{kHead1, {100}}, {kLegR4, {200, 210, 220}}});
  CommandVector b(kernel, {{kHead1, {300}}});
  CommandVector c(kernel, {{kLegR4, {400}}});
  ASSERT_TRUE(sim.QueueCommandVector(1, a.base, a.size()));
  ASSERT_TRUE(sim.QueueCommandVector(2, b.base, b.size()));
  ASSERT_TRUE(sim.QueueCommandVector(3, c.base, c.size()));

  struct Step {
    int32_t head;
    int32_t leg;
    std::vector<uint64_t> finished;
  };
  // clang-format off
  // Vector 2 has played its only frame at tick 1, but vector 1 is still playing; regions go back
  // in arrival order, each right after the tick that played its last frame.
  const Step steps[] = {
      {100, 200, {}},
      {300, 210, {}},
      {300, 220, {1, 2}},
      {300, 400, {3}},
      {300, 400, {}},  // nothing queued: the joints hold their last command
  };
  // clang-format on
  for (const Step& s : steps) {
    SCOPED_TRACE(sim.tick());
    EXPECT_EQ(sim.Tick(), s.finished);
    EXPECT_EQ(sim.Joint(kHead1)->command, s.head);
    EXPECT_EQ(sim.Joint(kLegR4)->command, s.leg);
  }
}

TEST_F(SimulatedRobotTest, MalformedVectorsAreRefusedWhole) {
  CommandVector v(kernel, {{kHead1, {100}}, {kLegR4, {200}}});
  vec::ItemInfo(v.base, 1)->dataOffset = static_cast<uint32_t>(v.size()) - 4;
  EXPECT_FALSE(sim.QueueCommandVector(1, v.base, v.size()));
  vec::ItemInfo(v.base, 1)->dataOffset = 416;
  vec::ItemInfo(v.base, 1)->numFrames = 17;
  EXPECT_FALSE(sim.QueueCommandVector(1, v.base, v.size()));
  vec::ItemInfo(v.base, 1)->numFrames = 1;
  vec::Header(v.base)->numItemsInUse = 3;
  EXPECT_FALSE(sim.QueueCommandVector(1, v.base, v.size()));
  vec::Header(v.base)->numItemsInUse = 2;
  EXPECT_FALSE(sim.QueueCommandVector(1, v.base, 100));
  sim.Tick();
  EXPECT_FALSE(sim.Joint(kHead1)->commanded);
  // A vector for joints the robot does not have is taken and handed back at the next tick.
  CommandVector none(kernel, {{0x1FFF, {5}}});
  EXPECT_TRUE(sim.QueueCommandVector(9, none.base, none.size()));
  EXPECT_EQ(sim.Tick(), (std::vector<uint64_t>{9}));
}

TEST_F(SimulatedRobotTest, ServoModelAndTrace) {
  Gains(kHead1, 16, 4, 8);
  CommandVector v(kernel, {{kHead1, {100000, 100000, 100000}}, {kLegR4, {64000}}});
  ASSERT_TRUE(sim.QueueCommandVector(1, v.base, v.size()));
  sim.Tick();
  sim.Tick();
  sim.Apply(Event("at 16ms push joint=PRM:/r1/c1-Joint2:j1 offset=40000"));
  sim.Tick();
  EXPECT_EQ(trace.str(),
            "tick,kind,subject,a,b,c,d,e,f\n"
            "0,play,PRM:/r1/c1-Joint2:j1,100000,50000,781,16,4,8\n"
            "0,play,PRM:/r4/c1-Joint2:j1,64000,0,0,0,0,0\n"  // limp: gains never enabled
            "1,play,PRM:/r1/c1-Joint2:j1,100000,75000,390,16,4,8\n"
            "1,play,PRM:/r4/c1-Joint2:j1,64000,0,0,0,0,0\n"
            "2,event,push,push joint=PRM:/r1/c1-Joint2:j1 offset=40000\n"
            "2,play,PRM:/r1/c1-Joint2:j1,100000,127500,-429,16,4,8\n"
            "2,play,PRM:/r4/c1-Joint2:j1,64000,0,0,0,0,0\n");
}

TEST_F(SimulatedRobotTest, SensorFrameCarriesFourSamplesOfTheWorld) {
  MemoryRegionID id;
  void* base;
  ASSERT_EQ(VELOR::NewSensorFrameVectorData(31, &id, &base), 0);
  sim.Apply(Event("at 0ms attitude roll=30 pitch=20"));
  sim.Apply(Event("at 0ms distance mm=250"));
  sim.Apply(Event("at 0ms paw leg=2 state=up"));
  for (int t = 0; t < 4; ++t) {
    EXPECT_FALSE(sim.FrameComplete());
    sim.Tick();
  }
  ASSERT_TRUE(sim.FrameComplete());
  EXPECT_EQ(sim.WriteSensorFrame(base), 0);
  sim.Apply(Event("at 32ms paw leg=2 state=down"));
  for (int t = 0; t < 4; ++t) sim.Tick();
  EXPECT_EQ(sim.WriteSensorFrame(base), 4);

  struct Item {
    int item;
    int32_t value;
  };
  const Item items[] = {{28, 3354072}, {29, -4607618}, {30, -7980629}, {5, 250000},
                        {23, 1},       {19, 1},        {0, 0}};
  EXPECT_EQ(vec::Header(base)->numItemsInUse, 31);
  for (const Item& it : items) {
    SCOPED_TRACE(it.item);
    const VectorItemInfo* info = vec::ItemInfo(base, it.item);
    EXPECT_EQ(info->frameNumber, 4);
    EXPECT_EQ(info->numFrames, 4);
    EXPECT_EQ(info->primitiveID, 0x1000 + it.item);
    auto* samples = vec::ItemFrames<const OSensorFrameSample>(base, *info);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(samples[s].value, it.value);
  }
  EXPECT_EQ(trace.str(),
            "tick,kind,subject,a,b,c,d,e,f\n"
            "0,event,attitude,attitude roll=30 pitch=20\n"
            "0,event,distance,distance mm=250\n"
            "0,event,paw,paw leg=2 state=up\n"
            "4,event,paw,paw leg=2 state=down\n");
}

TEST_F(SimulatedRobotTest, DriveIsTheSixteenBitFieldAtByteSix) {
  MemoryRegionID id;
  void* base;
  ASSERT_EQ(VELOR::NewSensorFrameVectorData(31, &id, &base), 0);
  Gains(kHead1, 16, 4, 8);
  sim.Apply(Event("at 0ms push joint=PRM:/r1/c1-Joint2:j1 offset=64000"));
  CommandVector v(kernel, {{kHead1, {0}}});
  ASSERT_TRUE(sim.QueueCommandVector(1, v.base, v.size()));
  for (int t = 0; t < 4; ++t) sim.Tick();
  sim.WriteSensorFrame(base);
  const VectorItemInfo* info = vec::ItemInfo(base, 0);
  const uint8_t* record = vec::ItemFrames<const uint8_t>(base, *info);
  int32_t value;
  int16_t drive;
  std::memcpy(&value, record, 4);
  std::memcpy(&drive, record + 6, 2);
  EXPECT_EQ(value, 64000);
  EXPECT_EQ(drive, -1000);
}

TEST_F(SimulatedRobotTest, GainControls) {
  Gains(kHead1, 16, 4, 8);
  OJointGainRecord q{kHead1, {}};
  OJointGainRecord answer{};
  EXPECT_EQ(sim.Control(velor::kGetJointGain, reinterpret_cast<uint8_t*>(&q), sizeof q,
                        reinterpret_cast<uint8_t*>(&answer), sizeof answer),
            0);
  EXPECT_EQ(std::vector<uint16_t>(answer.value, answer.value + 6),
            (std::vector<uint16_t>{16, 4, 8, 14, 2, 15}));
  int32_t unknown = 0x1003;  // an unassigned sensor item, not a joint
  EXPECT_EQ(
      sim.Control(velor::kEnableJointGain, reinterpret_cast<uint8_t*>(&unknown), 4, nullptr, 0), 4);
  EXPECT_EQ(
      sim.Control(velor::kEnableJointGain, reinterpret_cast<uint8_t*>(&unknown), 2, nullptr, 0), 4);
  EXPECT_EQ(sim.Control(999, nullptr, 0, nullptr, 0), 21);
}

}  // namespace
