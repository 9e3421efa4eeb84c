// Output that cannot be written: a full disk under the output folder or the kernel's standard
// output, links, FIFOs and sockets planted in the output folder, a file-size limit and the trace's
// own limit reached by the robot's trace, and control characters in console lines. Each failure is
// reported once on the standard error with the file and the error, the other objects go on, and the
// run ends with status 1 and a summary naming what was lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// An output file refused: who says so on the standard error, the run's status and its last log
// line ("" when the kernel stops before the boot).
struct Refused {
  const char* file;
  const char* reporter;
  int status;
  const char* summary;
};

// The run a refused output file leaves: the refusal and its reason on the standard error, the
// summary naming it, and B's run whole.
void ExpectRefused(const qbxtest::BootRun& run, const Refused& r, const std::string& reason) {
  EXPECT_EQ(run.exitStatus, r.status);
  EXPECT_EQ(run.errors, std::string(r.reporter) + ": cannot write " + run.directory + "/out/" +
                            r.file + ": " + reason + "\n");
  if (*r.summary == '\0') return;
  EXPECT_EQ(run.kernelLog.back(), r.summary);
  EXPECT_EQ(run.Console("B"), kConsoleOfB);
}

// A full disk under the output folder: every file the run makes there fails at its first write.
// Each is reported once; the standard output keeps every line and the summary; the objects go on.
TEST(FaultOutput, AFullDiskIsReportedOnceAndTheOthersGoOn) {
  if (!qbxtest::CanMountFullDisk()) GTEST_SKIP() << "this test may not mount a file system";
  qbxtest::BootOptions options;
  options.fullDisk = true;
  auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
  const std::string out = run.directory + "/out";
  EXPECT_EQ(run.exitStatus, 1);
  const char* kNoSpace = ": No space left on device\n";
  EXPECT_EQ(run.errors, "zelko: cannot write " + out + "/kernel.log" + kNoSpace +
                            "zelko: cannot write " + out + "/A.console" + kNoSpace +
                            "zelko: cannot write " + out + "/B.console" + kNoSpace +
                            "OVirtualRobot: cannot write " + out + "/robot-trace.csv" + kNoSpace +
                            "zelko: cannot write " + out + "/OVirtualRobot.console" + kNoSpace);
  // The standard output still has every line, the failures and the summary among them.
  EXPECT_NE(run.output.find("zelko: cannot write " + out + "/A.console: No space left on device\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("[OVirtualRobot] OVirtualRobot: cannot write " + out +
                            "/robot-trace.csv: No space left on device\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("[B] call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee "
                            "eeeeeeee\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("[A] DoDestroy\n"), std::string::npos);
  EXPECT_NE(run.output.find("zelko: OVirtualRobot: Stop -> status 2\n"), std::string::npos);
  EXPECT_EQ(run.output.substr(run.output.rfind("zelko: ")),
            "zelko: summary: OVirtualRobot failed Stop, kernel.log incomplete, A.console "
            "incomplete, B.console incomplete, OVirtualRobot.console incomplete\n");
}

// Anything but a regular file where an output file goes, whether a reader holds it or not, is
// refused before the run writes to it: nothing can hold the kernel or the robot in a write.
TEST(FaultOutput, AnythingButARegularFileIsRefusedWithOrWithoutAReader) {
  enum class Kind { kFifo, kFifoWithReader, kSocket };
  struct Case {
    Refused refused;
    Kind kind;
  };
  const Refused trace = {"robot-trace.csv", "OVirtualRobot", 1,
                         "summary: OVirtualRobot failed Stop"};
  const Refused console = {"A.console", "zelko", 1, "summary: A.console incomplete"};
  const Refused log = {"kernel.log", "zelko", 2, ""};
  const Case cases[] = {
      {trace, Kind::kFifoWithReader},   {trace, Kind::kFifo},
      {console, Kind::kFifoWithReader}, {console, Kind::kSocket},
      {log, Kind::kFifoWithReader},     {log, Kind::kFifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.refused.file) + " " + std::to_string(static_cast<int>(c.kind)));
    int held = -1;  // the reader, or the socket
    qbxtest::BootOptions options;
    options.prepare = [&](const std::string& out) {
      const std::string at = out + "/" + c.refused.file;
      if (c.kind == Kind::kSocket) {
        held = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(at.size(), sizeof address.sun_path);
        at.copy(address.sun_path, at.size());
        ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(held, 1), 0);
        return;
      }
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
      if (c.kind == Kind::kFifoWithReader)
        held = open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
    if (held >= 0) close(held);
    ExpectRefused(run, c.refused, "it is not a regular file");
  }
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
    Refused refused;
    bool hard;
  };
  const Case cases[] = {
      {{"A.console", "zelko", 1, "summary: A.console incomplete"}, false},
      {{"A.console", "zelko", 1, "summary: A.console incomplete"}, true},
      {{"robot-trace.csv", "OVirtualRobot", 1, "summary: OVirtualRobot failed Stop"}, false},
      {{"kernel.log", "zelko", 2, ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.refused.file) + (c.hard ? " hard" : " symbolic"));
    const std::string victim = qbxtest::ScratchDirectory() + "/victim";
    qbxtest::WriteFile(victim, "not the robot's\n");
    qbxtest::BootOptions options;
    options.prepare = [&](const std::string& out) {
      const std::string at = out + "/" + c.refused.file;
      ASSERT_EQ(c.hard ? link(victim.c_str(), at.c_str()) : symlink(victim.c_str(), at.c_str()), 0);
      qbxtest::WriteFile(out + "/B.console", "an older run\n");
    };
    auto run = qbxtest::BootSystem(RobotAndTwoObjects(), options);
    ExpectRefused(run, c.refused,
                  c.hard ? "it is a hard link to another file" : "it is a symbolic link");
    EXPECT_EQ(ReadFile(victim), "not the robot's\n");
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

// `limit trace-bytes N`: the trace ends on the last whole record within N bytes, the robot says
// so, runs on and fails its Stop; the other objects do all they would do without the limit.
TEST(FaultOutput, TheTraceStopsOnAWholeRecordAtItsLimit) {
  constexpr size_t kLimit = 65536;
  auto whole = qbxtest::BootSystem(qbxtest::MainJob(2000));
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  const std::string wholeTrace = ReadFile(whole.directory + "/out/robot-trace.csv");
  ASSERT_GT(wholeTrace.size(), kLimit);

  auto cut = qbxtest::BootSystem(qbxtest::MainJob(2000) + "limit trace-bytes 65536\n");
  const std::string trace = cut.directory + "/out/robot-trace.csv";
  const std::string why = "OVirtualRobot: cannot write " + trace +
                          ": stopped at its limit of 65536 bytes (limit "
                          "trace-bytes)";
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.errors, why + "\n");
  EXPECT_EQ(cut.Console("OVirtualRobot"), Lines{why});
  EXPECT_EQ(cut.LogOf("OVirtualRobot: Stop"), (Lines{"OVirtualRobot: Stop -> status 2"}));
  EXPECT_EQ(cut.kernelLog.back(), "summary: OVirtualRobot failed Stop");
  const std::string kept = ReadFile(trace);
  ASSERT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), kLimit);
  EXPECT_EQ(kept.back(), '\n');
  EXPECT_EQ(kept, wholeTrace.substr(0, kept.size()));
  EXPECT_GT(wholeTrace.find('\n', kept.size()) + 1, kLimit);  // the next record would cross it
  EXPECT_EQ(cut.ConsoleText("Client"), whole.ConsoleText("Client"));
}

// Control characters an object prints reach neither the terminal nor run.txt as they are: they are
// shown as \xHH. The console file keeps every byte.
TEST(FaultOutput, ControlCharactersOfAConsoleLineAreShownEscaped) {
  const std::string file = qbxtest::ScratchDirectory() + "/line.txt";
  const std::string line =
      "a\x1b[2J\x1b]0;title\x07"
      "b\rc\td\x7f\xc2\x9b"
      "1m \xc3\xa9";
  qbxtest::WriteFile(file, line + "\n");
  auto run = qbxtest::BootSystem("program P hostile_object read " + file + "\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find(" [P] read: a\\x1b[2J\\x1b]0;title\\x07b\\x0dc\td\\x7f\\xc2\\x9b1m "
                            "\xc3\xa9\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.ConsoleText("P"), "read: " + line + "\ntallied 0 messages\n");
}

}  // namespace
