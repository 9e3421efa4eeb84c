#include "host/robot/simulated_robot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/control_numbers.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/racing_writer.h"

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

// Each control's rule, row by row: the request at its least size with room for its answer is
// served; a byte less of either, or a joint the model does not have, gets 4 and changes nothing;
// a control the robot does not know gets 21.
TEST_F(SimulatedRobotTest, ControlsAreCheckedAgainstTheirRuleBeforeTheyAct) {
  struct Row {
    int32_t command;
    size_t least;
    size_t answer;
    bool joint;
  };
  // clang-format off
  const Row rows[] = {
      {velor::kEnableJointGain, 4, 0, true},       {velor::kDisableJointGain, 4, 0, true},
      {velor::kSetDefaultJointGain, 4, 0, true},   {velor::kSetJointGain, 16, 0, true},
      {velor::kRegisterDefaultJointGain, 16, 0, true},
      {velor::kGetJointGain, 16, 16, true},        {velor::kGetDefaultJointGain, 16, 16, true},
      {velor::kGetJointValue, 4, 16, true},        {velor::kNewSyncKey, 0, 4, false},
      {velor::kCancelSyncKey, 0, 0, false},        {velor::kDisableSaveEeprom, 0, 0, false},
      {velor::kSaveErrorFactor, 0, 0, false},
  };
  // clang-format on
  auto state = [&] {
    const host::robot::JointState* j = sim.Joint(kHead1);
    std::vector<uint16_t> words(j->gains.value, j->gains.value + 6);
    words.insert(words.end(), j->defaults.value, j->defaults.value + 6);
    words.push_back(j->gains.enabled ? 1 : 0);
    return words;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    OJointGainRecord request{kHead1, {7, 6, 5, 4, 3, 2}};
    uint8_t answer[16] = {};
    auto control = [&](size_t size, size_t room) {
      return sim.Control(row.command, reinterpret_cast<const uint8_t*>(&request), size, answer,
                         room);
    };
    const std::vector<uint16_t> before = state();
    if (row.least > 0) {
      EXPECT_EQ(control(row.least - 1, row.answer), 4);
    }
    if (row.answer > 0) {
      EXPECT_EQ(control(row.least, row.answer - 1), 4);
    }
    if (row.joint) {
      request.primitiveID = 0x1003;  // an unassigned sensor item, not a joint
      EXPECT_EQ(control(row.least, row.answer), 4);
      request.primitiveID = kHead1;
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(control(row.least, row.answer), 0);
  }
  EXPECT_EQ(sim.Control(10, nullptr, 0, nullptr, 0), 21);
  EXPECT_EQ(sim.Control(999, nullptr, 0, nullptr, 0), 21);
}

// An observer maps the sensor frame vectors too and may write into them: the robot writes each
// item at the offset of the vector's own layout and restores the item info, whatever the region
// says.
TEST_F(SimulatedRobotTest, SensorFrameIgnoresOffsetsWrittenIntoTheVector) {
  MemoryRegionID id;
  void* base;
  ASSERT_EQ(VELOR::NewSensorFrameVectorData(31, &id, &base), 0);
  vec::ItemInfo(base, 5)->dataOffset = 0xFFFFFF00u;
  vec::ItemInfo(base, 5)->frameSize = 0;
  sim.Apply(Event("at 0ms distance mm=250"));
  for (int t = 0; t < 4; ++t) sim.Tick();
  sim.WriteSensorFrame(base);
  const VectorItemInfo* info = vec::ItemInfo(base, 5);
  EXPECT_EQ(info->dataOffset, vec::SensorDataOffset(31, 5));
  EXPECT_EQ(info->frameSize, vec::kSensorFrameSize);
  EXPECT_EQ(info->dataSize, vec::kSensorItemDataSize);
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(vec::ItemFrames<const OSensorFrameSample>(base, *info)[s].value, 250000);
}

// A command vector of exactly its layout's size (no page rounding), so that a read past it is a
// read past the allocation: item i holds 16 frames of value 1000 * (i + 1) + f.
struct TightCommandVector {
  static constexpr int kItems = 2;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(vec::CommandVectorSize(kItems));

  explicit TightCommandVector(const int32_t (&joints)[kItems]) {
    VectorDataHeader* h = vec::Header(bytes.data());
    h->type = vec::kTypeCommand;
    h->infoOffset = vec::kHeaderSize;
    h->infoSize = vec::kItemInfoSize;
    h->numItems = kItems;
    h->numItemsInUse = kItems;
    for (int i = 0; i < kItems; ++i) {
      VectorItemInfo* info = Info(i);
      info->primitiveID = joints[i];
      info->numFrames = 2;
      info->frameSize = vec::kCommandFrameSize;
      info->dataOffset = vec::CommandDataOffset(kItems, static_cast<uint32_t>(i));
      info->dataSize = vec::kCommandItemDataSize;
      auto* frames = vec::ItemFrames<OCommandFrame>(bytes.data(), *info);
      for (int f = 0; f < 16; ++f) frames[f] = {1000 * (i + 1) + f, 0};
    }
  }
  VectorItemInfo* Info(int i) { return vec::ItemInfo(bytes.data(), i); }
};

// The engine rewrites its vector while the robot checks and plays it: the count of items in use
// flips past the item table, and item 1's frames between 2 at its own data and 16 at the last 8
// bytes of the vector. Whatever the robot sees, it checks and uses one copy: every vector it takes
// comes back within 16 ticks, each exactly once, and every command played is a frame of the
// vector's own data (run under the address sanitizer, a read past the vector fails the test).
TEST_F(SimulatedRobotTest, CommandVectorRewrittenWhileCheckedIsReadOnce) {
  TightCommandVector v({kHead1, kLegR4});
  const auto size = static_cast<uint32_t>(v.bytes.size());
  std::set<int32_t> written;
  for (int i = 0; i < TightCommandVector::kItems; ++i)
    for (int f = 0; f < 16; ++f) written.insert(1000 * (i + 1) + f);
  qbxtest::RacingWriter writer({{&vec::Header(v.bytes.data())->numItemsInUse, 2, 100},
                                {&v.Info(1)->numFrames, 2, 16},
                                {&v.Info(1)->dataOffset, v.Info(1)->dataOffset, size - 8}});
  writer.AwaitFirstRound();
  // Until both outcomes were seen often enough, whenever the scheduler lets the writer run.
  std::set<uint64_t> out;
  uint64_t queued = 0;
  uint64_t refused = 0;
  for (uint64_t handle = 1; handle <= 20000000 && (queued < 200 || refused < 200); ++handle) {
    if (handle % 1024 == 0) std::this_thread::yield();  // a loaded machine may hold the writer
    if (!sim.QueueCommandVector(handle, v.bytes.data(), v.bytes.size())) {
      ++refused;
      continue;
    }
    ++queued;
    for (int t = 0; t < 16; ++t) {
      for (uint64_t back : sim.Tick()) EXPECT_TRUE(out.insert(back).second) << back;
      for (int32_t joint : {kHead1, kLegR4}) {
        const host::robot::JointState* j = sim.Joint(joint);
        if (j->commanded) {
          ASSERT_EQ(written.count(j->command), 1u) << j->command;
        }
      }
    }
    ASSERT_EQ(out.count(handle), 1u) << "vector " << handle << " not handed back";
  }
  EXPECT_EQ(out.size(), queued);
  EXPECT_GT(queued, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
