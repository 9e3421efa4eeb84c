// Signals that end zelko (INT, TERM, HUP): every object process ends, the simulated robot's trace
// holds whole records, kernel.log's last line says the run was interrupted and when, and the exit
// status is 128 + the signal. A signal ignored when zelko starts stays ignored; a standard output
// whose reader has gone, or stopped reading, neither kills zelko nor keeps it from ending.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/signaller.h"
#include "tests/support/system_boot.h"
#include "tests/system/faults/background_run.h"
#include "tests/system/robot/joint_client_robot.h"

namespace {

using Lines = std::vector<std::string>;
using Pids = std::vector<pid_t>;

std::string Interrupted(int signal, int ms) {
  return "interrupted by signal " + std::to_string(signal) + " at " + std::to_string(ms) + " ms";
}

class FaultSignals : public ::testing::TestWithParam<int> {};

// An object has the signal sent at 100 ms (through the test's signaller: its own filter lets it
// signal only itself), halfway between two ticks of the robot: the run ends there, and the trace
// is that of a run 100 ms long, each tick played as whole records.
TEST_P(FaultSignals, TheRunEndsInOrderAndTheTraceIsWhole) {
  const int signal = GetParam();
  static const std::string normal = qbxtest::TraceOf(qbxtest::BootJointClientRobot(100, ""));
  ASSERT_NE(normal.find("\n12,play,"), std::string::npos);
  qbxtest::Signaller signaller;
  const auto run = qbxtest::BootJointClientRobot(
      1000, "program H hostile_object signal-kernel:" + std::to_string(signal) + ":100\n");
  EXPECT_EQ(run.exitStatus, 128 + signal);
  ASSERT_FALSE(run.kernelLog.empty());
  EXPECT_EQ(run.kernelLog.back(), Interrupted(signal, 100));
  EXPECT_EQ(run.LogOf("run: "), Lines{});  // the run did not reach its end
  EXPECT_EQ(qbxtest::TraceOf(run), normal);
  EXPECT_EQ(qbxtest::ProcessesOfRun(run.directory), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

struct OutsideCase {
  const char* name;
  int signal;
  const char* actions;  // S's
  const char* console;  // S's line once it is under way; empty: wait until it is stopped
  Lines last;           // the log's last lines, from A's Start on
};
void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const OutsideCase kOutsideCases[] = {
    {"CtrlCWhileAnObjectSpins", SIGINT, "spin", "spinning",
     {"A: Start -> status 0", "interrupted by signal 2 at 0 ms"}},
    {"TermWhileAnObjectIsStopped", SIGTERM, "stop", "",
     {"A: Start -> status 0", "interrupted by signal 15 at 0 ms"}},
    {"HangUpWhileAnObjectAndItsChildRun", SIGHUP, "fork-detached spin", "spinning",
     {"A: Start -> status 0", "run: ended 1 process the objects left behind",
      "interrupted by signal 1 at 0 ms"}},
};
// clang-format on

class FaultSignalsFromOutside : public ::testing::TestWithParam<OutsideCase> {};

// The signal comes while S holds its Start (virtual time 0) and the kernel waits for it: it is
// seen at once, the processes that do not end when their channel closes are killed.
TEST_P(FaultSignalsFromOutside, EndEveryProcessAndSayTheRunWasInterrupted) {
  const OutsideCase& c = GetParam();
  qbxtest::BackgroundRun run(std::string("watchdog 60\nprogram A zelko_testobject\n") +
                             "program S hostile_object " + c.actions + "\n");
  ASSERT_TRUE(run.AwaitUnderWay("S", c.console));
  run.Signal(c.signal);
  EXPECT_EQ(run.Wait(), 128 + c.signal);
  const Lines log = run.KernelLog();
  ASSERT_GE(log.size(), c.last.size());
  EXPECT_EQ(Lines(log.end() - static_cast<long>(c.last.size()), log.end()), c.last);
  Pids left = qbxtest::ProcessesOfRun(run.directory);
  for (pid_t pid : left) kill(pid, SIGKILL);
  EXPECT_EQ(left, Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignalsFromOutside, ::testing::ValuesIn(kOutsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

uint64_t Bit(int signal) { return uint64_t{1} << (signal - 1); }

// The signals of interest here that the process ignores (SigIgn of /proc/PID/status).
uint64_t IgnoredBy(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  uint64_t mask = 0;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) mask = std::stoull(line.substr(7), nullptr, 16);
  }
  return mask & (Bit(SIGHUP) | Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGPIPE));
}

struct StartCase {
  const char* name;
  std::vector<int> ignored;  // when zelko starts
  uint64_t kernelIgnores;
  uint64_t objectIgnores;
  int first;   // sent first; SIGTERM follows when zelko ignores it
  int status;  // 128 + the signal that ends the run
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const StartCase kStartCases[] = {
    {"AsUsual", {}, Bit(SIGPIPE), 0, SIGHUP, 128 + SIGHUP},
    {"UnderNohup", {SIGHUP}, Bit(SIGPIPE) | Bit(SIGHUP), Bit(SIGHUP), SIGHUP, 128 + SIGTERM},
    {"InTheBackgroundOfAScript", {SIGINT}, Bit(SIGPIPE) | Bit(SIGINT), Bit(SIGINT), SIGINT,
     128 + SIGTERM},
    {"UnderNohupWithBrokenPipesIgnored", {SIGHUP, SIGPIPE}, Bit(SIGPIPE) | Bit(SIGHUP),
     Bit(SIGHUP) | Bit(SIGPIPE), SIGHUP, 128 + SIGTERM},
};
// clang-format on

class FaultSignalsIgnoredAtStart : public ::testing::TestWithParam<StartCase> {};

// zelko ignores SIGPIPE and each signal it was started with ignored; its programs get the
// dispositions zelko was started with. A signal zelko takes ends the run; after one it ignores,
// the run goes on until SIGTERM ends it.
TEST_P(FaultSignalsIgnoredAtStart, StayIgnoredInTheKernelAndItsPrograms) {
  const StartCase& c = GetParam();
  qbxtest::BackgroundRun run("watchdog 60\nprogram S hostile_object spin\n", {c.ignored});
  ASSERT_TRUE(run.AwaitConsoleLine("S", "spinning"));
  const Pids objects = qbxtest::ProcessesOfRun(run.directory);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(IgnoredBy(run.pid), c.kernelIgnores);
  EXPECT_EQ(IgnoredBy(objects[0]), c.objectIgnores);
  run.Signal(c.first);
  if (c.status != 128 + c.first) {
    timespec wait{0, 300 * 1000 * 1000};
    nanosleep(&wait, nullptr);
    int status = 0;
    EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0);  // still running
    run.Signal(SIGTERM);
  }
  EXPECT_EQ(run.Wait(), c.status);
  const Lines log = run.KernelLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), Interrupted(c.status - 128, 0));
  EXPECT_EQ(qbxtest::AwaitNoProcessOfRun(run.directory), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignalsIgnoredAtStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

Lines LinesWith(const Lines& lines, const std::string& part) {
  Lines found;
  for (const auto& l : lines) {
    if (l.find(part) != std::string::npos) found.push_back(l);
  }
  return found;
}

// `zelko ... | head -1`: the reader has gone before zelko writes. Each write fails with EPIPE
// (zelko ignores SIGPIPE), reported once; the run goes to its end and says what it lost.
TEST(FaultStandardOutput, AReaderThatHasGoneIsReportedAndTheRunEndsWhole) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  qbxtest::BackgroundRun run("program A zelko_testobject\nprogram B zelko_testobject call:A:4:7\n",
                             {{}, ends[1]});
  close(ends[1]);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(qbxtest::ReadText(run.directory + "/stderr.txt"),
            "zelko: cannot write standard output: Broken pipe\n");
  const Lines log = run.KernelLog();
  EXPECT_EQ(LinesWith(log, "cannot write"), Lines{"cannot write standard output: Broken pipe"});
  EXPECT_EQ(LinesWith(log, "Destroy ->"),
            (Lines{"B: Destroy -> status 3", "A: Destroy -> status 3"}));  // as in any run
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "summary: standard output incomplete");
}

// Waits until the pipe holds at least `bytes` and their number has not changed for a second: its
// writer is held. (A pipe fills up with fewer bytes than it can take, as each write that does not
// fill a page takes one of its own.)
bool AwaitHeld(int readEnd, int bytes) {
  int before = -1;
  for (int i = 0; i < 60; ++i) {
    int now = 0;
    if (ioctl(readEnd, FIONREAD, &now) != 0) return false;
    if (now >= bytes && now == before) return true;
    before = now;
    timespec wait{1, 0};
    nanosleep(&wait, nullptr);
  }
  return false;
}

class FaultStalledStandardOutput : public ::testing::TestWithParam<int> {};

// The standard output is a pipe nobody reads: zelko waits for room until the signal comes, then
// at most a second longer, and ends the run.
TEST_P(FaultStalledStandardOutput, CannotHoldTheEndOfTheRun) {
  const int signal = GetParam();
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  qbxtest::BackgroundRun run("watchdog 60\nprogram S hostile_object chatter:100 spin\n",
                             {{}, ends[1]});
  close(ends[1]);
  ASSERT_TRUE(AwaitHeld(ends[0], 16384));
  run.Signal(signal);
  EXPECT_EQ(run.Wait(), 128 + signal);
  close(ends[0]);
  const std::string lost =
      "cannot write standard output: no room within 1000 ms of signal " + std::to_string(signal);
  EXPECT_EQ(qbxtest::ReadText(run.directory + "/stderr.txt"), "zelko: " + lost + "\n");
  const Lines log = run.KernelLog();
  EXPECT_EQ(LinesWith(log, "cannot write"), Lines{lost});
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Lines(log.end() - 2, log.end()),
            (Lines{"summary: standard output incomplete", Interrupted(signal, 0)}));
  EXPECT_EQ(qbxtest::AwaitNoProcessOfRun(run.directory), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultStalledStandardOutput, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
