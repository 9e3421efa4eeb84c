// Output that cannot be written: a full disk under kernel.log, a console, the trace or the
// kernel's standard output, links planted in the output folder, and a file-size limit reached by
// the robot's trace. Each failure is reported once on the standard error with the file and the
// error, the other objects go on, and the run ends with status 1 and a summary naming what was
// lost.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system objects, the simulated robot with nothing to play, and two test objects.
std::string RobotAndTwoObjects() {
  const std::string scenario = qbxtest::ScratchDirectory() + "/empty.scn";
  qbxtest::WriteFile(scenario, "");
  return "runlength 100\nroot {source}/flashcard\n" + qbxtest::SystemObjectPrograms(scenario) +
         "program A zelko_testobject\n"
         "program B zelko_testobject call:A:4:7\n";
}

const Lines kConsoleOfB = {"library static ready",
                           "constructed as oid 7",
                           "DoInit reason 0",
                           "DoStart",
                           "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee",
                           "DoStop",
                           "DoDestroy"};

bool MakeFullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

TEST(FaultOutput, AFullDiskIsReportedOnceAndTheOthersGoOn) {
  bool made = true;
  qbxtest::BootOptions options;
  options.prepare = [&](const std::string& out) {
    for (const char* name : {"kernel.log", "A.console", "robot-trace.csv"})
      made = made && MakeFullDevice(out + "/" + name);
  };
  auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
  if (!made) GTEST_SKIP() << "this process may not make device nodes";
  const std::string out = run.directory + "/out";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "zelko: cannot write " + out + "/kernel.log: No space left on device\n" +
                            "zelko: cannot write " + out + "/A.console: No space left on device\n" +
                            "OVirtualRobot: cannot write " + out +
                            "/robot-trace.csv: No space left on device\n");
  // The standard output still has every line, the failures and the summary among them.
  EXPECT_NE(run.output.find("zelko: cannot write " + out + "/A.console: No space left on device\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("[OVirtualRobot] OVirtualRobot: cannot write " + out +
                            "/robot-trace.csv: No space left on device\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("[A] DoDestroy\n"), std::string::npos);
  EXPECT_NE(run.output.find("zelko: OVirtualRobot: Stop -> status 2\n"), std::string::npos);
  EXPECT_EQ(run.output.substr(run.output.rfind("zelko: ")),
            "zelko: summary: OVirtualRobot failed Stop, kernel.log incomplete, A.console "
            "incomplete\n");
  EXPECT_EQ(run.Console("B"), kConsoleOfB);
}

TEST(FaultOutput, AFullStandardOutputIsReportedOnceAndTheRunFails) {
  qbxtest::BootOptions options;
  options.standardOutput = "/dev/full";
  auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "zelko: cannot write standard output: No space left on device\n");
  EXPECT_EQ(run.LogOf("cannot write "),
            (Lines{"cannot write standard output: No space left on device"}));
  EXPECT_EQ(run.kernelLog.back(), "summary: standard output incomplete");
  EXPECT_EQ(run.LogOf("B: Destroy -> ").size(), 1u);
  EXPECT_EQ(run.Console("B"), kConsoleOfB);
}

// A link planted where an output file goes is not followed: the file it names stays as it was,
// and the output is reported lost. An old regular file is emptied and written anew.
TEST(FaultOutput, LinksInTheOutputFolderAreNotFollowed) {
  struct Case {
    const char* file;
    bool hard;
    const char* reporter;  // who reports it on the standard error
    int status;
    const char* summary;  // "" when the kernel stops before the boot
  };
  const Case cases[] = {
      {"A.console", false, "zelko", 1, "summary: A.console incomplete"},
      {"A.console", true, "zelko", 1, "summary: A.console incomplete"},
      {"robot-trace.csv", false, "OVirtualRobot", 1, "summary: OVirtualRobot failed Stop"},
      {"kernel.log", false, "zelko", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.hard ? " hard" : " symbolic"));
    const std::string victim = qbxtest::ScratchDirectory() + "/victim";
    qbxtest::WriteFile(victim, "not the robot's\n");
    qbxtest::BootOptions options;
    options.prepare = [&](const std::string& out) {
      const std::string at = out + "/" + c.file;
      ASSERT_EQ(c.hard ? link(victim.c_str(), at.c_str()) : symlink(victim.c_str(), at.c_str()), 0);
      qbxtest::WriteFile(out + "/B.console", "an older run\n");
    };
    auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.errors, std::string(c.reporter) + ": cannot write " + run.directory + "/out/" +
                              c.file + ": it is " +
                              (c.hard ? "a hard link to another file" : "a symbolic link") + "\n");
    EXPECT_EQ(ReadFile(victim), "not the robot's\n");
    if (*c.summary == '\0') continue;
    EXPECT_EQ(run.kernelLog.back(), c.summary);
    EXPECT_EQ(run.Console("B"), kConsoleOfB);
  }
}

TEST(FaultOutput, AFileSizeLimitCutsTheTraceOnAWholeRecord) {
  constexpr uint64_t kLimit = 1 << 20;
  auto whole = qbxtest::BootSystem(qbxtest::MainJob(12000));
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  const std::string wholeTrace = ReadFile(whole.directory + "/out/robot-trace.csv");
  ASSERT_GT(wholeTrace.size(), kLimit);

  qbxtest::BootOptions options;
  options.limits = {{RLIMIT_FSIZE, kLimit}};
  auto cut = qbxtest::BootSystem(qbxtest::MainJob(12000), options);
  const std::string trace = cut.directory + "/out/robot-trace.csv";
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.errors, "OVirtualRobot: cannot write " + trace + ": File too large\n");
  EXPECT_EQ(cut.Console("OVirtualRobot"),
            (Lines{"OVirtualRobot: cannot write " + trace + ": File too large"}));
  EXPECT_EQ(cut.LogOf("OVirtualRobot: Stop"), (Lines{"OVirtualRobot: Stop -> status 2"}));
  EXPECT_EQ(cut.kernelLog.back(), "summary: OVirtualRobot failed Stop");
  // The trace is the whole run's up to the last record that fits: not one byte of the next.
  const std::string kept = ReadFile(trace);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n');
  EXPECT_EQ(kept, wholeTrace.substr(0, kept.size()));
  EXPECT_GT(wholeTrace.find('\n', kept.size()) + 1, kLimit);
  // The robot ran on without its trace: every command of the client completed as before.
  EXPECT_EQ(cut.ConsoleText("Client"), whole.ConsoleText("Client"));
}

}  // namespace
