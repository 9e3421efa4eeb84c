// The base-posture file, read through the C library and the file system manager when registration
// completes: missing, short, malformed and partly usable files, and what a part command after
// start-up (which must pass through a base row) then does, and the run's status.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/system/kinex/kinex_boot.h"

namespace kinextest {
namespace {

// clang-format off
const Lines kTailFails{
    "Kinex::ProcessToFailToSearch ### error ###", "\tpath search error", "\tnetType_  = 0",
    "\tnetworkID = 3", "\t0: src  = oNeutral", "\t1: src  = oNeutral", "\t2: src  = oNeutral",
    "\t3: src  = oNeutral", "\t3: dest = StandToStay(arc)"};
// clang-format on

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FileCase {
  const char* label;
  std::string file;  // "<missing>" for no file
  Lines kinex;
  const char* finish;
};

TEST(KinexBasePostures, FilesAndWhatTheyAllow) {
  const std::string row = "oStanding oStanding oStanding oStanding\n";
  const FileCase cases[] = {
      {"missing: the default row",
       "<missing>",
       {"Kinex NotifyRegisterMotion fail to read base posture from file"},
       "FinishCommand 0x01030001 id=1 mask=0x00000001 name=StandToStay frame=20"},
      {"one good row and words after the fourth",
       "oStanding oStanding oStanding oStanding x y\n",
       {},
       "FinishCommand 0x01030001 id=1 mask=0x00000001 name=StandToStay frame=20"},
      {"first line with three names", "oStanding oStanding oStanding\n",
       Join({"Kinex::FReadBasePos ### error ###", "\tno string of base posture",
             "Kinex NotifyRegisterMotion fail to read base posture from file",
             "Kinex::InitializeBaseNode ", "\terror: don't find basePos_[0][3] = ",
             "Kinex NotifyRegisterMotion fail to initialize base node"},
            kTailFails),
       "FinishCommand 0x01030002 id=1 mask=0x00000001 name=StandToStay frame=0"},
      {"second line with three names",
       row + "oSitting oStay oStanding\n",
       {"Kinex::FReadBasePos ### error ###", "\tno string of base posture",
        "Kinex::InitializeBaseNode ", "\terror: don't find basePos_[1][3] = ",
        "Kinex NotifyRegisterMotion fail to initialize base node"},
       "FinishCommand 0x01030001 id=1 mask=0x00000001 name=StandToStay frame=20"},
      {"a name longer than its field", "oStanding oStanding " + std::string(40, 'x') + " oStay\n",
       Join({"Kinex::FReadBasePos ### error ###", "\ttoo long name of base posture",
             "Kinex NotifyRegisterMotion fail to read base posture from file"},
            kTailFails),
       "FinishCommand 0x01030002 id=1 mask=0x00000001 name=StandToStay frame=0"},
      {"a name no network registered", "oStanding oStanding oSitting oStanding\n",
       Join({"Kinex::InitializeBaseNode ", "\terror: don't find basePos_[0][2] = oSitting",
             "Kinex NotifyRegisterMotion fail to initialize base node"},
            kTailFails),
       "FinishCommand 0x01030002 id=1 mask=0x00000001 name=StandToStay frame=0"},
      {"an empty file", "", kTailFails,
       "FinishCommand 0x01030002 id=1 mask=0x00000001 name=StandToStay frame=0"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.label);
    KinexSetup setup;
    setup.useDefaultRoot = false;
    setup.basePostures = c.file;
    setup.runLengthMs = 400;
    setup.scenario = "at 100ms move type=after mask=0x001 name=StandToStay id=1\n";
    KinexRun run(setup);
    // Kinex runs on as its own code says; a file it could not read fails the run, named in the
    // kernel's summary.
    const bool unread =
        std::find(c.kinex.begin(), c.kinex.end(),
                  "Kinex NotifyRegisterMotion fail to read base posture from file") !=
        c.kinex.end();
    // A tail move that no path serves fails the run as well.
    const bool failed = std::string(c.finish).find("0x01030002") != std::string::npos;
    std::string summary;
    if (unread)
      summary = "Kinex reported 'Kinex NotifyRegisterMotion fail to read base posture from file'";
    if (failed) {
      summary += std::string(summary.empty() ? "" : ", ") +
                 "moves failed: tail id 1 StandToStay (no path from oNeutral to StandToStay in "
                 "the tail network)";
    }
    ASSERT_EQ(run.Run().exitStatus, unread || failed ? 1 : 0) << run.Run().output;
    EXPECT_EQ(run.Run().LogOf("summary: "),
              summary.empty() ? Lines{} : Lines{"summary: " + summary});
    EXPECT_EQ(run.Kinex(), c.kinex);
    EXPECT_EQ(run.Client("FinishCommand"), Lines{c.finish});
  }
}

}  // namespace
}  // namespace kinextest
