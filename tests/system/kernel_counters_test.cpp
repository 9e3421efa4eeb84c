// The run's counters: each object's own figures reach the kernel's summary, and switching them on
// changes nothing else of the run.
#include <gtest/gtest.h>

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
  // The objects' records are read and gone; the directory holds what it holds without counters.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(counted.directory + "/out")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Lines{"A.console", "B.console", "counters.txt", "kernel.log"}));
}

}  // namespace
