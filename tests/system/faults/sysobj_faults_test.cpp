// The system objects and the motion engines when what they need is not there: a connection file
// that names no pair or holds garbage, an engine whose command vectors cannot be made, a robot
// short of descriptors. Each run ends with status 1 and a summary that names the object and why,
// and no line a user's file brought in reaches the terminal raw.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sanitizers.h"
#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// Lines of a text that begin with the prefix.
Lines LinesStarting(const std::string& text, const std::string& prefix) {
  Lines found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Bytes that would clear a terminal, ring its bell and set its title, and some that are no UTF-8.
constexpr char kGarbage[] = "\x1b[2J\x07\xff\xfe\0junk\x1b]0;owned\r\n";

// A connection file the service manager cannot use fails its Init: one that connects nothing (an
// empty file, comments only) would leave every command of a client unanswered with status 0. A
// line of garbage is quoted with its control bytes and non-UTF-8 bytes escaped, in the console,
// the log and on the terminal.
TEST(FaultSystemObjects, AConnectionFileWithoutAPairFailsTheServiceManagersInit) {
  const std::string dir = qbxtest::ScratchDirectory();
  struct Case {
    const char* name;
    std::string text;
    std::string line;  // the service manager's last line, after its name
  };
  const std::string none = dir + "/c.conf: names no subject and observer pair";
  const Case cases[] = {
      {"Empty", "", none},
      {"CommentsOnly", "# pairs to come\n\n  \t\n", none},
      {"Garbage", std::string(kGarbage, sizeof kGarbage - 1),
       dir + "/c.conf:1: not a subject and observer pair: "
             "\\x1b[2J\\x07\\xff\\xfe\\x00junk\\x1b]0;owned\\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qbxtest::WriteFile(dir + "/c.conf", c.text);
    const auto run = qbxtest::BootSystem("runlength 100\nconnections " + dir +
                                         "/c.conf\nprogram OServiceManager OServiceManager\n");
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.Console("OServiceManager"), (Lines{"OServiceManager: " + c.line}));
    ASSERT_FALSE(run.kernelLog.empty());
    EXPECT_EQ(run.kernelLog.back(), "summary: OServiceManager failed Init (" + c.line + ")");
    EXPECT_EQ(run.output.substr(run.output.rfind("t=")),
              "t=0ms zelko: summary: OServiceManager failed Init (" + c.line + ")\n");
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  }
}

// Each engine makes its two command vectors in Init; with room for one region only, the second is
// refused. The engine fails its Init with the reason instead of answering 0 and playing nothing.
TEST(FaultSystemObjects, AnEngineWithoutItsCommandVectorsFailsInit) {
  const char* const engines[][2] = {
      {"POSTRA", "postra"}, {"GAITRA", "gaitra"}, {"SWAYKA", "swayka"}, {"TRAKTA", "trakta"}};
  for (const auto& [name, program] : engines) {
    SCOPED_TRACE(name);
    const std::string e = name;
    const auto run = qbxtest::BootSystem(
        "runlength 100\nlimit regions 1\nprogram OServiceManager OServiceManager\n"
        "program ODesignedRobot ODesignedRobot\nprogram OVirtualRobot OVirtualRobot\n"
        "program " +
        e + " " + program + "\n");
    const std::string why = "cannot make the command vectors of its Effector (status 5)";
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.Console(e), (Lines{"[oid:00000004,prio:1] VELOR::NewCommandVectorData() : "
                                     "NewSharedMemoryRegion() error 18",
                                     e + ": " + why}));
    EXPECT_EQ(run.LogOf(e + ": over"), (Lines{e + ": over its limit of 1 shared regions"}));
    EXPECT_EQ(run.LogOf(e + ": Init"), (Lines{e + ": Init -> status 5"}));
    ASSERT_FALSE(run.kernelLog.empty());
    EXPECT_EQ(run.kernelLog.back(), "summary: " + e + " failed Init (" + why + ")");
  }
}

// The tree is built with the sanitizers: their runtime checks memory through a pipe, which a
// kernel short of descriptors cannot make, and reports a sound object as broken ("member call on
// address ... which does not point to an object of type 'Channel'"), ending the run.

// The whole robot with fewer descriptors than it needs: the in-kernel robot cannot read its
// scenario and the engines cannot make their vectors, each named in the summary with its reason.
// The robot's CPU cannot be claimed either, which is said once on the standard error (it was said
// once for every slot of every CPU tried: 512 lines).
TEST(FaultSystemObjects, ARobotShortOfDescriptorsSaysEachFailureOnce) {
  if (qbxtest::kAddressSanitizer)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  qbxtest::BootOptions options;
  options.limits = {{RLIMIT_NOFILE, 34}};
  const auto run = qbxtest::BootSystem(qbxtest::MainJob(300) + "robot in-kernel\n", options);
  EXPECT_EQ(run.exitStatus, 1);
  const Lines claims = LinesStarting(run.errors, "zelko: cannot claim a CPU: ");
  ASSERT_EQ(claims.size(), 1u) << run.errors;
  EXPECT_EQ(claims[0].substr(0, claims[0].rfind(' ')),
            "zelko: cannot claim a CPU: Too many open files; sharing CPU");
  EXPECT_EQ(run.errors.find("cpu_placement"), std::string::npos) << run.errors;
  ASSERT_FALSE(run.kernelLog.empty());
  const std::string& summary = run.kernelLog.back();
  const std::string robot = "summary: OVirtualRobot failed Init (" + qbxtest::SourceDirectory() +
                            "/config/scenarios/default.scn: cannot read: Too many open files), ";
  EXPECT_EQ(summary.substr(0, robot.size()), robot);
  EXPECT_NE(summary.find(", POSTRA failed Init (cannot make the command vectors of its Effector "
                         "(status 5)), "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(", descriptors ran out"), std::string::npos) << summary;
}

}  // namespace
