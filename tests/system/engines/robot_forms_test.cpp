// The simulated robot inside the kernel's process and in a process of its own: whatever crosses
// the object boundaries, and whatever the run leaves, is the same byte for byte, and so is what
// the robot counts of its own work.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

struct Form {
  const char* name;
  const char* arguments;
};
const Form kForms[] = {{"in-kernel", "--robot in-kernel"}, {"process", "--robot process"}};

std::string Trace(const qbxtest::BootRun& run) {
  return qbxtest::ReadText(run.directory + "/out/robot-trace.csv");
}

// The counted (not timed) figures of one object's line: entries, requests and packets.
std::string CountsOf(const qbxtest::BootRun& run, const std::string& name) {
  std::istringstream in(qbxtest::ReadText(run.directory + "/out/counters.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second, word, counts;
    words >> first >> second;
    if (first != "counters:" || second != name) continue;
    while (words >> word) {
      if (word == "entries" || word == "requests" || word == "packets") {
        words >> word;
        counts += word + " ";
      }
    }
    return counts;
  }
  return "";
}

TEST(RobotForms, TheMainJobLeavesTheSameBytesInBothForms) {
  // Long enough for the sit, the emergency stop and the lie-down, with camera frames throughout.
  const std::string boot = qbxtest::MainJob(9000);
  std::vector<qbxtest::BootRun> runs;
  for (const Form& form : kForms) {
    runs.push_back(qbxtest::BootSystem(boot, form.arguments));
    ASSERT_EQ(runs.back().exitStatus, 0) << form.name << "\n" << runs.back().output;
  }
  const qbxtest::BootRun& inKernel = runs[0];
  const qbxtest::BootRun& process = runs[1];
  ASSERT_NE(Trace(inKernel).find("\n1000,play,"), std::string::npos);
  EXPECT_EQ(Trace(inKernel), Trace(process));
  EXPECT_EQ(inKernel.output, process.output);
  EXPECT_EQ(inKernel.errors, process.errors);
  EXPECT_EQ(inKernel.kernelLog, process.kernelLog);
  for (const char* name :
       {"OServiceManager", "OSystemLogger", "FileSystemManager", "ODesignedRobot", "OVirtualRobot",
        "Kinex", "POSTRA", "TRAKTA", "GAITRA", "SWAYKA", "Rangix", "Gravix", "Chromix", "Client"}) {
    EXPECT_EQ(inKernel.ConsoleText(name), process.ConsoleText(name)) << name;
  }
}

// The robot's own figures come from its loader in either form: the same entries, requests and
// packets, and every other object's too.
TEST(RobotForms, TheRobotCountsTheSameWorkInBothForms) {
  const std::string boot = qbxtest::MainJob(1000) + "counters on\n";
  std::vector<qbxtest::BootRun> runs;
  for (const Form& form : kForms) {
    runs.push_back(qbxtest::BootSystem(boot, form.arguments));
    ASSERT_EQ(runs.back().exitStatus, 0) << form.name << "\n" << runs.back().output;
  }
  ASSERT_NE(CountsOf(runs[0], "OVirtualRobot"), "");
  for (const char* name : {"OVirtualRobot", "Kinex", "POSTRA", "Chromix", "Client"}) {
    EXPECT_EQ(CountsOf(runs[0], name), CountsOf(runs[1], name)) << name;
  }
}

// Which program lines run inside: the robot's executable built with this kernel, by whatever path,
// unless the run asks for processes; a copy of it elsewhere is another program and starts as one.
TEST(RobotForms, TheRobotBuiltWithTheKernelRunsInsideByWhateverPathItIsNamed) {
  const std::string bin = qbxtest::BinDirectory();
  const std::string copy = qbxtest::ScratchDirectory() + "/OVirtualRobot";
  std::filesystem::copy_file(bin + "/OVirtualRobot", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  struct Case {
    std::string executable;
    const char* arguments;
    const char* inside;  // the counters' work inside the kernel's process, per 8 ms frame
  };
  const char* kInside = "0.58 answered requests, 1.42 invocations";
  const char* kNone = "0.00 answered requests, 0.00 invocations";
  const Case cases[] = {
      {"OVirtualRobot", "", kInside},
      {"OVirtualRobot", "--robot process", kNone},
      {bin + "/../bin/./OVirtualRobot", "", kInside},
      {copy, "", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable + " " + c.arguments);
    const auto run = qbxtest::BootSystem(
        "runlength 96\ncounters on\nprogram OServiceManager OServiceManager\n"
        "program OVirtualRobot " +
            c.executable + "\n",
        c.arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string counters = qbxtest::ReadText(run.directory + "/out/counters.txt");
    const std::string label = "inside the kernel's process ";
    const auto at = counters.find(label);
    ASSERT_NE(at, std::string::npos) << counters;
    EXPECT_EQ(counters.substr(at + label.size(), counters.find('\n', at) - at - label.size()),
              c.inside);
  }
}

}  // namespace
