// The simulated robot, the designed robot and the service manager on the real kernel, with a test
// object that opens the joints, sets gains, streams command vectors and observes sensor frames.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// One parameter of the suite: the model name goes into the boot text and the first expected
// console line, and the opens are compared whole and in order.
struct ModelCase {
  const char* design;
  // Console lines in the order the client opens its joints. The ids belong to the model: QBX-120
  // has no r1 c4 joint here, and its r2 to r5 ids are one lower, such as 0x100f against 0x1010 for
  // r4 j1.
  Lines opens;
};

// Test listings name the model, not the bytes of the case.
void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.design; }

// A file that cannot be opened gives no lines rather than an error, so callers must check the size
// before they index.
Lines ReadLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// clang-format off
const ModelCase kModels[] = {
    {"QBX-110",
     {"open PRM:/r1/c1-Joint2:j1 -> 0 id 0x1000", "open PRM:/r1/c1/c2-Joint2:j2 -> 0 id 0x1001",
      "open PRM:/r1/c1/c2/c3-Joint2:j3 -> 0 id 0x1002",
      "open PRM:/r1/c1/c2/c3/c4-Joint2:j4 -> 0 id 0x1006",
      "open PRM:/r6/c1-Joint2:j1 -> 0 id 0x1018", "open PRM:/r6/c2-Joint2:j2 -> 0 id 0x1019",
      "open PRM:/r4/c1-Joint2:j1 -> 0 id 0x1010", "open PRM:/r4/c1/c2-Joint2:j2 -> 0 id 0x1011",
      "open PRM:/r4/c1/c2/c3-Joint2:j3 -> 0 id 0x1012", "open PRM:/r2/c1-Joint2:j1 -> 0 id 0x1008",
      "open PRM:/r2/c1/c2-Joint2:j2 -> 0 id 0x1009", "open PRM:/r2/c1/c2/c3-Joint2:j3 -> 0 id 0x100a",
      "open PRM:/r5/c1-Joint2:j1 -> 0 id 0x1014", "open PRM:/r5/c1/c2-Joint2:j2 -> 0 id 0x1015",
      "open PRM:/r5/c1/c2/c3-Joint2:j3 -> 0 id 0x1016", "open PRM:/r3/c1-Joint2:j1 -> 0 id 0x100c",
      "open PRM:/r3/c1/c2-Joint2:j2 -> 0 id 0x100d",
      "open PRM:/r3/c1/c2/c3-Joint2:j3 -> 0 id 0x100e"}},
    {"QBX-120",
     {"open PRM:/r1/c1-Joint2:j1 -> 0 id 0x1000", "open PRM:/r1/c1/c2-Joint2:j2 -> 0 id 0x1001",
      "open PRM:/r1/c1/c2/c3-Joint2:j3 -> 0 id 0x1002",
      "open PRM:/r4/c1-Joint2:j1 -> 0 id 0x100f", "open PRM:/r4/c1/c2-Joint2:j2 -> 0 id 0x1010",
      "open PRM:/r4/c1/c2/c3-Joint2:j3 -> 0 id 0x1011", "open PRM:/r2/c1-Joint2:j1 -> 0 id 0x1007",
      "open PRM:/r2/c1/c2-Joint2:j2 -> 0 id 0x1008", "open PRM:/r2/c1/c2/c3-Joint2:j3 -> 0 id 0x1009",
      "open PRM:/r5/c1-Joint2:j1 -> 0 id 0x1013", "open PRM:/r5/c1/c2-Joint2:j2 -> 0 id 0x1014",
      "open PRM:/r5/c1/c2/c3-Joint2:j3 -> 0 id 0x1015", "open PRM:/r3/c1-Joint2:j1 -> 0 id 0x100b",
      "open PRM:/r3/c1/c2-Joint2:j2 -> 0 id 0x100c",
      "open PRM:/r3/c1/c2/c3-Joint2:j3 -> 0 id 0x100d"}},
};
// clang-format on

class RobotSystemTest : public ::testing::TestWithParam<ModelCase> {};

// Boots each model once and checks that run from two sides: what the clients print on their
// consoles, and what the robot writes to its trace. A run of 100 ms covers ticks 0 to 12, the last
// at 96 ms.
TEST_P(RobotSystemTest, JointsGainsPlaybackAndSensorFrames) {
  const ModelCase& model = GetParam();
  auto run = qbxtest::BootSystem(std::string("model ") + model.design +
                                 "\n"
                                 "runlength 100\n"
                                 "connections {source}/config/robot/joint_client.connect\n"
                                 "program OServiceManager OServiceManager\n"
                                 "program OVirtualRobot OVirtualRobot --scenario "
                                 "{source}/config/robot/world.scn\n"
                                 "program ODesignedRobot ODesignedRobot\n"
                                 "program JointClient joint_client 8\n"
                                 "program SecondClient joint_client 0\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;

  Lines expected = {std::string("design ") + model.design + " status 0"};
  expected.insert(expected.end(), model.opens.begin(), model.opens.end());
  // Both models must print these lines alike. Frame 4 covers ticks 4 to 7, so its distance and paw
  // pairs show the values before and after the events of tick 5. A frame 12 would need tick 15
  // (120 ms), past the end of the run.
  Lines rest = {
      "open PRM:/r9/c1-Joint2:j1 -> 16 id -1",
      "gain head -> 0 0",
      "gain leg -> 0 0",
      // Frame numbers count 8 ms ticks; four samples a frame. The head joint closes half its
      // error each tick toward 10000, 20000, ...; the scenario acts from tick 5 (40 ms).
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each line in two.
      "sensor frame 0 frames 4 items 31 head 5000 12500 21250 30625 acc 0 0 -9806650 "
      "distance 1000000 1000000 paw 1 1",
      "sensor frame 4 frames 4 items 31 head 40312 50156 60078 70039 acc 1702907 0 -9657665 "
      "distance 1000000 250000 paw 1 0",
      "sensor frame 8 frames 4 items 31 head 75019 77509 78754 79377 acc 1702907 0 -9657665 "
      "distance 250000 250000 paw 0 0",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(run.Console("JointClient"), expected);
  // Another object opens the same locators to the same ids.
  Lines second = run.Console("SecondClient");
  // Stops the test before the iterators below could pass the end; the extra one is the design
  // line, which the comparison skips.
  ASSERT_GE(second.size(), model.opens.size() + 1);
  EXPECT_EQ(Lines(second.begin() + 1, second.begin() + 1 + static_cast<long>(model.opens.size())),
            model.opens);

  // Vector k plays at tick k with the gains in force; then the joints hold their last command.
  Lines trace = ReadLines(run.directory + "/out/robot-trace.csv");
  Lines head = {
      "tick,kind,subject,a,b,c,d,e,f",
      "0,play,PRM:/r1/c1-Joint2:j1,10000,5000,78,16,4,8",
      "0,play,PRM:/r4/c1-Joint2:j1,-20000,-10000,-156,24,0,10",
      "1,play,PRM:/r1/c1-Joint2:j1,20000,12500,117,16,4,8",
      "1,play,PRM:/r4/c1-Joint2:j1,-40000,-25000,-234,24,0,10",
  };
  // The header, two play rows for each of 13 ticks and three events make 1 + 26 + 3 = 30 lines.
  // The check also guards the fixed indices used below.
  ASSERT_GE(trace.size(), 30u);
  EXPECT_EQ(Lines(trace.begin(), trace.begin() + 5), head);
  Lines commands;
  for (const std::string& line : trace) {
    // The commas on both sides match the whole locator field of play rows, so the header, the
    // events and the leg's rows drop out.
    if (line.find(",play,PRM:/r1/c1-Joint2:j1,") == std::string::npos) continue;
    std::stringstream in(line);
    std::string tick, kind, joint, command;
    std::getline(in, tick, ',');
    std::getline(in, kind, ',');
    std::getline(in, joint, ',');
    std::getline(in, command, ',');
    // Keeping the tick beside the command makes a skipped or repeated tick fail too, even while
    // the held 80000 no longer changes.
    commands.push_back(tick + ":" + command);
  }
  // clang-format off
  EXPECT_EQ(commands, (Lines{"0:10000", "1:20000", "2:30000", "3:40000", "4:50000", "5:60000",
                             "6:70000", "7:80000", "8:80000", "9:80000", "10:80000", "11:80000",
                             "12:80000"}));
  // clang-format on
  EXPECT_EQ(trace[11], "5,event,attitude,attitude roll=0 pitch=10");
  // The header and ten play rows of ticks 0 to 4 fill indices 0 to 10, so the events of tick 5
  // start at 11.
  EXPECT_EQ(trace[12], "5,event,distance,distance mm=250");
  EXPECT_EQ(trace[13], "5,event,paw,paw leg=0 state=up");
}

INSTANTIATE_TEST_SUITE_P(Models, RobotSystemTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) {
                           // GoogleTest does not allow a dash in a test name. Names must also be
                           // unique, so a third model needs its own branch: as written it would be
                           // named QBX120 again.
                           return std::string(info.param.design) == "QBX-110" ? "QBX110" : "QBX120";
                         });

}  // namespace
