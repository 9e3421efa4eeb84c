// The power manager and the simulated robot on the real kernel, with a test object that uses the
// power manager proxy, the VELOR power functions and the calibration functions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// A file that cannot be opened gives an empty list, so the caller's comparison fails with a
// readable difference and nothing throws.
Lines ReadLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PowerSystem, PowerManagerAndCalibrationThroughTheKernel) {
  auto run = qbxtest::BootSystem(
      "model QBX-110\n"
      "runlength 16\n"
      "program OSystemLogger OSystemLogger\n"
      "program OPowerManager OPowerManager\n"
      "program OVirtualRobot OVirtualRobot\n"
      "program Client power_client\n");
  // Stops here on a failed run and prints its output, since the console lines checked below would
  // mean little.
  ASSERT_EQ(run.exitStatus, 0) << run.output;

  Lines client = run.Console("Client");
  ASSERT_FALSE(client.empty());
  // The client's first line is "me " followed by its oid, so dropping three characters leaves the
  // oid. It is read from the run because the reports expected below must name the same oid.
  const std::string me = client[0].substr(3);
  // Refused calls are paired with later reads: volume 4 returns 4 and time difference 13 returns
  // 2, yet the status line still shows volume 3 and difference 9, the values accepted before them.
  EXPECT_EQ(client, (Lines{"me " + me,
                           "volume 3 -> 0",
                           "volume 4 -> 4",
                           "get volume -> 0",
                           "volume 3",
                           "time difference 9 -> 0",
                           "time difference 13 -> 2",
                           "get time -> 0",
                           "clock 820540800 difference 9",
                           "set register 14 -> 0",
                           "set register 15 -> 4",
                           "get register 14 -> 0",
                           "register 14 0xcafe",
                           "get power status -> 0",
                           "robot status 0x00008172 battery status 0x00a0 volume 3 difference 9",
                           "alarm on my entry -> 0",
                           "alarm on another's entry -> 4",
                           "open joint -> 0",
                           "calibrate joint -> 0",
                           "open camera -> 0",
                           "calibrate camera -> 4",
                           "shutdown -> 0",
                           "power off -> 0"}));

  // Both arrive without a reply, in the order sent; each is printed and logged.
  const Lines reports = {
      "OPowerManager: shutdown requested by oid " + me + ", next boot condition 3 10 0 4",
      "OPowerManager: power off requested by oid " + me};
  EXPECT_EQ(run.Console("OPowerManager"), reports);
  Lines logged;
  // Drops the logger's prefix through the first ']' and the blank after it, leaving the text as
  // the power manager printed it. Without a ']', npos + 2 wraps to 1, so only one character goes
  // and the comparison fails.
  for (const std::string& line : run.Console("OSystemLogger"))
    logged.push_back(line.substr(line.find(']') + 2));
  EXPECT_EQ(logged, reports);

  Lines calibrations;
  for (const std::string& line : ReadLines(run.directory + "/out/robot-trace.csv"))
    if (line.find(",calibrate,") != std::string::npos) calibrations.push_back(line);
  // Comparing the whole list also proves that one calibration and no more reached the trace: the
  // joint's, which returned 0, while the camera's returned 4.
  EXPECT_EQ(calibrations, (Lines{"0,calibrate,PRM:/r2/c1-Joint2:j1,512,-5,700,-100,100"}));
}

}  // namespace
