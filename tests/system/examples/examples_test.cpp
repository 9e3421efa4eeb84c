// Every example scenario of config/scenarios/examples/ on the whole robot, as a user runs it (each
// model with its own storage medium, as config/boot/ boots it): the client's reports, finished
// commands and colour replies, that every move naming a target finished complete, the final posture
// of each body part, Kinex's console and one joint position that shows the robot did what the
// example's comment says.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"

namespace {

using Lines = std::vector<std::string>;

// A joint's commanded angle at a tick of the trace (tick -1: the last of the run).
struct JointAt {
  const char* locator;
  int tick;
  const char* command;
};

struct Example {
  const char* file;
  const char* model;
  int runlengthMs;
  Lines client;
  std::map<std::string, std::string> finalPostures;  // by body part
  Lines kinex;
  std::vector<JointAt> joints;
};

// The listing names an example by its file, not by the bytes of its record.
void PrintTo(const Example& e, std::ostream* out) { *out << e.file; }

std::string ExamplePath(const std::string& file) {
  return qbxtest::SourceDirectory() + "/config/scenarios/examples/" + file;
}

qbxtest::BootRun BootExample(const Example& e) {
  qbxtest::RobotSetup setup;
  setup.model = e.model;
  setup.runlengthMs = e.runlengthMs;
  return qbxtest::BootRobotFile(setup, ExamplePath(e.file));
}

// The ids of the file's moves that name a target (stops and emergency stops name none).
std::vector<std::string> MoveIds(const std::string& file) {
  std::ifstream in(ExamplePath(file));
  const std::regex move(R"(^at \S+\s+move .*name=\S+.* id=(\S+))");
  std::vector<std::string> ids;
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, move)) ids.push_back(m[1]);
  return ids;
}

// The posture of each body part's last completed command.
std::map<std::string, std::string> FinalPostures(const Lines& client) {
  static const std::map<std::string, std::string> kParts = {{"0x00000111", "whole body"},
                                                            {"0x00000100", "head"},
                                                            {"0x00000010", "legs"},
                                                            {"0x00000001", "tail"}};
  const std::regex finish(R"(^FinishCommand 0x01030001 id=\S+ mask=(\S+) name=(\S+) )");
  std::map<std::string, std::string> out;
  std::smatch m;
  for (const std::string& line : client)
    if (std::regex_search(line, m, finish)) out[kParts.at(m[1])] = m[2];
  return out;
}

std::string Report(const char* motion, const char* mask, int frame) {
  return std::string("ReportPosture 0x01020001 id=-1 mask=") + mask + " name=" + motion +
         " frame=" + std::to_string(frame);
}
std::string Finish(int id, const char* mask, const char* target, int frame) {
  return "FinishCommand 0x01030001 id=" + std::to_string(id) + " mask=" + mask + " name=" + target +
         " frame=" + std::to_string(frame);
}

constexpr const char* kHeadPan = "PRM:/r1/c1/c2-Joint2:j2";
constexpr const char* kLeg0Hip = "PRM:/r4/c1-Joint2:j1";
constexpr const char* kLeg0Knee = "PRM:/r4/c1/c2/c3-Joint2:j3";
constexpr const char* kTailSideways = "PRM:/r6/c1-Joint2:j1";

constexpr const char* kWhole = "0x00000111";
constexpr const char* kHead = "0x00000100";
constexpr const char* kLegs = "0x00000010";
constexpr const char* kTail = "0x00000001";

// The whole body stands up from the neutral posture: NToFD, then the get-up while upright.
const Lines kStandUp = {Report("NToFD", kWhole, 197), Report("ReactiveGU", kWhole, 497),
                        Finish(1, kWhole, "oStanding", 497)};

Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Example>& Examples() {
  static const std::vector<Example> kExamples = {
      {"walk-stand-sit.scn",
       "QBX-110",
       17500,
       Then(kStandUp, {Report("StandToWalk", kLegs, 624), Report("oWalking", kLegs, 700),
                       Finish(2, kLegs, "oWalking", 700), Report("WalkToStand", kLegs, 1101),
                       Finish(3, kLegs, "oStanding", 1101), Report("NToSit", kWhole, 2037),
                       Finish(4, kWhole, "oSitting", 2037)}),
       {{"whole body", "oSitting"}, {"legs", "oStanding"}},
       {},
       // Mid-walk the hip of leg 0 swings far back; at the end the knee is bent for sitting.
       {{kLeg0Hip, 680, "-595539"}, {kLeg0Knee, -1, "174532"}}},
      {"wag-tail.scn",
       "QBX-110",
       10000,
       Then(kStandUp, {Report("StandToStay", kTail, 496), Report("StayToSwing", kTail, 500),
                       Report("oSwinging", kTail, 577), Finish(2, kTail, "oSwinging", 577),
                       Report("oSwinging", kTail, 653), Report("oSwinging", kTail, 729),
                       Report("oSwinging", kTail, 805), Report("oSwinging", kTail, 881),
                       Report("oSwinging", kTail, 957), Report("oSwinging", kTail, 1033),
                       Report("SwingToStay", kTail, 1032), Report("StayToStand", kTail, 1097),
                       Finish(3, kTail, "oStanding", 1097)}),
       {{"whole body", "oStanding"}, {"tail", "oStanding"}},
       {},
       // The first swing passes near +400000 and -400000 sideways; standing, the tail is at 0.
       {{kTailSideways, 525, "397808"}, {kTailSideways, 560, "-399912"}, {kTailSideways, -1, "0"}}},
      {"fall-get-up.scn",
       "QBX-110",
       12000,
       Then(kStandUp, {Report("NToFD", kWhole, 837), Report("ReactiveGU", kWhole, 1285),
                       Finish(2, kWhole, "oStanding", 1285)}),
       {{"whole body", "oStanding"}},
       {},
       // Lying on its side the get-up throws leg 0's hip forward-down; it ends in the standing
       // pose.
       {{kLeg0Hip, 1080, "-835430"}, {kLeg0Hip, -1, "-175695"}}},
      {"track-ball.scn",
       "QBX-110",
       10000,
       // The table's reply leaves with the first picture Chromix takes, before the robot moves.
       Then(Then({"CdtReply command=0 status=0"}, kStandUp),
            {Report("StandToStay", kHead, 496), Report("StayToCT", kHead, 501),
             Report("oCTracking", kHead, 1041), Finish(2, kHead, "oCTracking", 1041),
             Report("CTToStay", kHead, 1041), Report("StayToStand", kHead, 1108),
             Finish(3, kHead, "oStanding", 1108)}),
       {{"whole body", "oStanding"}, {"head", "oStanding"}},
       {},
       // The head pans right toward the ball, then left after it moved, then back to 0.
       {{kHeadPan, 720, "-164374"}, {kHeadPan, 1000, "140246"}, {kHeadPan, -1, "0"}}},
      {"qbx120-walk-look.scn",
       "QBX-120",
       12000,
       // The whole body's move after the part moves brings the head and the legs back to the
       // base-posture row and then finishes at once.
       Then(kStandUp, {Report("StandToStay", kHead, 496), Report("StandToWalk", kLegs, 624),
                       Report("oMoving", kHead, 624), Finish(2, kHead, "oMoving", 624),
                       Report("oWalking", kLegs, 900), Finish(3, kLegs, "oWalking", 900),
                       Report("StayToStand", kHead, 964), Report("WalkToStand", kLegs, 1292),
                       Finish(4, kWhole, "oStanding", 0)}),
       {{"whole body", "oStanding"}, {"head", "oMoving"}, {"legs", "oWalking"}},
       {},
       // The head's last frame of oMoving, short of j2 300000 by the frames its sensor clock ran
       // ahead; the legs walk; at the end the head and the legs stand again.
       {{kHeadPan, 626, "297600"},
        {kLeg0Hip, 800, "-488036"},
        {kHeadPan, -1, "0"},
        {kLeg0Hip, -1, "-175403"}}},
  };
  return kExamples;
}

class ExampleScenario : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleScenario, RunsToItsFinalPostures) {
  const Example& e = GetParam();
  const qbxtest::BootRun run = BootExample(e);
  EXPECT_EQ(run.exitStatus, 0);
  const Lines client = run.Console("Client");
  EXPECT_EQ(client, e.client);
  for (const std::string& id : MoveIds(e.file)) {
    SCOPED_TRACE("move id " + id);
    const std::regex complete("^FinishCommand 0x01030001 id=" + id + " ");
    EXPECT_EQ(std::count_if(client.begin(), client.end(),
                            [&](const std::string& l) { return std::regex_search(l, complete); }),
              1);
  }
  EXPECT_EQ(FinalPostures(client), e.finalPostures);
  EXPECT_EQ(run.Console("Kinex"), e.kinex);
  for (const JointAt& j : e.joints) {
    SCOPED_TRACE(std::string(j.locator) + " at tick " + std::to_string(j.tick));
    EXPECT_EQ(qbxtest::CommandsAt(run, j.tick, {j.locator}), j.command);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleScenario, ::testing::ValuesIn(Examples()),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Every scenario docs/scenarios.md shows (an indented block with timed lines) is one of the example
// files, whole, so the page shows only what the suite runs.
TEST(ExampleScenarios, TheScenarioPageShowsOnlyExampleFiles) {
  std::vector<std::string> files;
  for (const Example& e : Examples()) {
    std::ifstream in(ExamplePath(e.file));
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ifstream page(qbxtest::SourceDirectory() + "/docs/scenarios.md");
  ASSERT_TRUE(page);
  Lines lines;
  for (std::string line; std::getline(page, line);) lines.push_back(line);
  const std::regex timed(R"(^at \d+ms )");
  int shown = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("    ", 0) != 0) continue;
    // The block runs to the first line that is neither indented nor blank before more indented.
    std::string block;
    bool hasTimedLine = false;
    size_t end = i;
    for (; end < lines.size(); ++end) {
      const bool indented = lines[end].rfind("    ", 0) == 0;
      const bool innerBlank =
          lines[end].empty() && end + 1 < lines.size() && lines[end + 1].rfind("    ", 0) == 0;
      if (!indented && !innerBlank) break;
      const std::string text = indented ? lines[end].substr(4) : "";
      hasTimedLine = hasTimedLine || std::regex_search(text, timed);
      block += text + "\n";
    }
    if (hasTimedLine) {
      ++shown;
      EXPECT_NE(std::find(files.begin(), files.end(), block), files.end())
          << "docs/scenarios.md line " << i + 1 << " shows a scenario that is no example file:\n"
          << block;
    }
    i = end;
  }
  EXPECT_EQ(shown, 3);
}

}  // namespace
