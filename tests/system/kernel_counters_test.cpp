// The run's counters: each object's own figures reach the kernel's summary, and switching them on
// changes nothing else of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The counted (not timed) figures of one object's summary line: entries, requests, packets.
std::string CountsOf(const std::string& counters, const std::string& name) {
  std::istringstream in(counters);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first != "counters:" || second != name) continue;
    std::string word, entries, requests, packets;
    while (words >> word) {
      if (word == "entries") words >> entries;
      if (word == "requests") words >> requests;
      if (word == "packets") words >> packets;
    }
    return entries + " " + requests + " " + packets;
  }
  return "";
}

TEST(KernelCounters, EachObjectsCountsReachTheSummaryAndNothingElseChanges) {
  const std::string boot = "program A zelko_testobject\nprogram B zelko_testobject call:A:4:7\n";
  auto plain = qbxtest::BootSystem(boot);
  auto counted = qbxtest::BootSystem(boot + "counters on\n");
  ASSERT_EQ(counted.exitStatus, 0) << counted.output;
  std::ifstream file(counted.directory + "/out/counters.txt");
  std::stringstream text;
  text << file.rdbuf();
  // A: start-up, four life-cycle entries and the Call from B; B finds A and calls it as it starts.
  EXPECT_EQ(CountsOf(text.str(), "A"), "6 9 15");
  EXPECT_EQ(CountsOf(text.str(), "B"), "5 12 17");
  EXPECT_NE(counted.output.find("counters: objects' compute "), std::string::npos);
  EXPECT_EQ(counted.kernelLog, plain.kernelLog);
  EXPECT_EQ(counted.Console("B"), plain.Console("B"));
  // The objects' records are read and gone; the directory holds what it holds without counters
  // (and the run's lock).
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(counted.directory + "/out")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Lines{"A.console", "B.console", "counters.txt", "kernel.log", "zelko.lock"}));
}

// The boot (until the Start phase has ended), the run and the shutdown cover the run's wall time
// one after the other, without a gap and without overlap.
TEST(KernelCounters, ThePhasesSplitTheWallTime) {
  auto run = qbxtest::BootSystem(
      "runlength 20\n"
      "counters on\n"
      "program A hostile_object past-timer\n"
      "program B zelko_testobject call:A:4:7\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  double virtualS = -1, wallS = -1, boot = -1, steady = -1, rate = -1, shutdown = -1;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), "counters: run of %lf virtual s in %lf wall s", &virtualS, &wallS);
    std::sscanf(line.c_str(),
                "counters: boot %lf wall s, run %lf wall s (%lf simulated s per wall s), "
                "shutdown %lf wall s",
                &boot, &steady, &rate, &shutdown);
  }
  EXPECT_EQ(virtualS, 0.02);
  EXPECT_GT(boot, 0);
  EXPECT_GE(steady, 0);
  EXPECT_GT(shutdown, 0);
  // Each figure is rounded to the millisecond.
  EXPECT_NEAR(boot + steady + shutdown, wallS, 0.002) << run.output;
}

// The per-frame line shares the totals out over the run's 8 ms frames; a run shorter than one
// frame (no time at all, or a millisecond) has none to share them over and says so.
TEST(KernelCounters, ARunShorterThanAFrameHasNoPerFrameFigures) {
  struct Case {
    const char* boot;
    bool frames;
  };
  const Case cases[] = {
      {"program A zelko_testobject\n", false},
      {"runlength 1\nprogram A hostile_object past-timer\n", false},
      {"runlength 20\nprogram A hostile_object past-timer\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boot);
    auto run = qbxtest::BootSystem(std::string(c.boot) + "counters on\n");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    Lines perFrame;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("counters: per frame: ", 0) == 0) perFrame.push_back(line);
    }
    ASSERT_EQ(perFrame.size(), 1u) << run.output;
    if (!c.frames) {
      EXPECT_EQ(perFrame[0], "counters: per frame: no frames");
    } else {
      EXPECT_EQ(perFrame[0].find("counters: per frame: no frames"), std::string::npos);
      EXPECT_NE(perFrame[0].find(" round trips to processes; inside the kernel's process "),
                std::string::npos)
          << perFrame[0];
    }
  }
}

}  // namespace
