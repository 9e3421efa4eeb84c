// Memory the kernel shares with the objects cannot be taken from under it: a channel's rings and
// every shared region are sealed against being cut or grown before anybody else holds them, and a
// region attached for reading only comes with a descriptor that cannot write. A hostile object
// (or a program that is not an object) that tries is refused, or ends itself; zelko and the other
// objects go on to the end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/system_boot.h"
#include "tests/system/engines/tail_scenario.h"

namespace {

using Lines = std::vector<std::string>;

bool OnSockets() {
  const char* transport = std::getenv("QBX_TRANSPORT");
  return transport != nullptr && std::strcmp(transport, "socket") == 0;
}

const char kCallLine[] = "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee";
// What cutting and growing a sealed region gives through each attach's descriptor.
const char kCutRefused[] =
    "grow Operation not permitted, cut read-only Invalid argument, cut read-write Operation not "
    "permitted";
// What writing a region attached for reading only gives, every way but its mapping.
const char kWriteRefused[] =
    "map writable Permission denied, write Bad file descriptor, make writable Permission denied";

// An object cuts (and grows) its own rings' memory file, whose descriptor it kept from the
// kernel's first packet: both are refused and the run goes on to the end.
TEST(SealedMemory, AnObjectCannotCutItsRings) {
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program H hostile_object cut-rings\n"
      "program B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const std::string cut = OnSockets()
                              ? "no rings"
                              : "grow rings: Operation not permitted, cut rings: Operation not "
                                "permitted";
  EXPECT_EQ(run.Console("H"), (Lines{cut, "tallied 0 messages"}));
  EXPECT_EQ(run.Console("B")[4], kCallLine);
  EXPECT_EQ(run.LogOf("summary: "), Lines{});
}

// A program that is not an object takes the kernel's first packet and cuts the rings' memory file
// it carries, as a user without privileges: refused; it ends, and the kernel and the others go
// on.
TEST(SealedMemory, AProgramThatIsNotAnObjectCannotCutTheRings) {
  qbxtest::BootOptions options;
  if (geteuid() == 0) options.user = 65534;
  auto run = qbxtest::BootSystem(
      "program X ring_cutter\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n",
      options);
  if (run.exitStatus == 126 || run.exitStatus == 127) {
    GTEST_SKIP() << "cannot run the kernel as an unprivileged user here: " << run.errors;
  }
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  // Not an object, it prints on the kernel's own output.
  std::istringstream output(run.output);
  Lines printed;
  for (std::string line; std::getline(output, line);) {
    if (line.rfind("t=", 0) != 0) printed.push_back(line);
  }
  EXPECT_EQ(printed, Lines{OnSockets() ? "no rings" : "cut rings: Operation not permitted"});
  EXPECT_EQ(run.LogOf("X: "), (Lines{"X: started as oid 1", "X: died (exit status 0)"}));
  EXPECT_EQ(run.LogOf("summary: "), Lines{"summary: X died"});
  EXPECT_EQ(run.Console("B")[4], kCallLine);
}

// Another object's region, which its owner lets any object attach: cut through either attach's
// descriptor, refused; written while attached for reading only, refused every way but through the
// mapping, where the writer ends itself (SIGSEGV). The region's reader then finds what its owner
// wrote.
TEST(SealedMemory, AnotherObjectsRegionCanBeNeitherCutNorWritten) {
  struct Case {
    const char* how;
    int status;
    Lines console;
    Lines summary;
  };
  const Case cases[] = {
      {"cut", 0, {std::string("region 1: ") + kCutRefused, "tallied 0 messages"}, {}},
      {"write",
       1,
       {std::string("region 1: ") + kWriteRefused, "region 1: writing into its mapping"},
       {"summary: H died"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto run = qbxtest::BootSystem(std::string("program A zelko_testobject share:B\n") +
                                   "program H hostile_object region:1:" + c.how + "\n" +
                                   "program B zelko_testobject call:A:4:7\n");
    EXPECT_EQ(run.exitStatus, c.status) << run.output;
    EXPECT_EQ(run.Console("H"), c.console);
    EXPECT_EQ(run.LogOf("summary: "), c.summary);
    const Lines b = run.Console("B");
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(b[4], kCallLine);
    EXPECT_EQ(b[5], "attach 1 -> status 0 0 word cafe0001 same base 1");
  }
}

// Each attach passes a descriptor the kernel opens for it: once the regions of three flooding
// objects have used up the kernel's descriptors, one made before is still attached through the
// kernel's reserve, read-only and writable.
TEST(SealedMemory, ARegionMadeBeforeTheDescriptorsRanOutIsStillAttached) {
  qbxtest::BootOptions options;
  options.limits = {{RLIMIT_NOFILE, 600}};
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program A zelko_testobject share:B\n"
      "program B zelko_testobject\n"
      "program H1 hostile_object regions\n"
      "program H2 hostile_object regions\n"
      "program H3 hostile_object regions\n"
      "program H hostile_object region:1:cut\n",
      options);
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(run.kernelLog.back(), "summary: descriptors ran out");
  EXPECT_EQ(run.Console("H"),
            (Lines{std::string("region 1: ") + kCutRefused, "tallied 0 messages"}));
}

// The whole robot's tail scenario (SWAYKA, Kinex, the simulated robot, the client) with a hostile
// object beside it: the client's commands complete as without it.
qbxtest::BootRun RobotWithHostile(const std::string& hostileArguments) {
  qbxtest::RobotSetup setup;
  setup.objects = {"SWAYKA"};
  setup.runlengthMs = 5000;
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  setup.extraPrograms = "program H hostile_object " + hostileArguments + "\n";
  return qbxtest::BootRobot(setup, tailtest::kTailScenario);
}

// The simulated robot's sensor frame vector, which any object may attach: cut, refused; written
// through a read-only attach, refused, and the writer ends itself. The robot, inside zelko or in a
// process of its own, goes on.
TEST(SealedMemory, TheRobotsSensorRegionCanBeNeitherCutNorWritten) {
  struct Case {
    const char* how;
    Lines console;
    Lines log;
  };
  const Case cases[] = {
      {"cut", {std::string("sensor region: ") + kCutRefused, "tallied 0 messages"}, {}},
      {"write",
       {std::string("sensor region: ") + kWriteRefused, "sensor region: writing into its mapping"},
       {"H: died (signal 11)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const auto run = RobotWithHostile(std::string("sensor-region:500:") + c.how);
    EXPECT_EQ(run.Console("H"), c.console);
    EXPECT_EQ(run.LogOf("H: died"), c.log);
    EXPECT_EQ(run.Console("Client"), tailtest::kTailClientLines);
    EXPECT_EQ(run.LogOf("OVirtualRobot: died"), Lines{});
  }
}

// A region of the hostile object's own, cut before it is handed to the robot's Control as its
// colour tables: the cut is refused, and the robot maps and takes the region whole.
TEST(SealedMemory, ARegionHandedToTheRobotCannotBeCutFirst) {
  const auto run = RobotWithHostile("cdt-cut");
  EXPECT_EQ(run.Console("H"), (Lines{std::string("own region: ") + kCutRefused,
                                     "colour tables: status 0", "tallied 0 messages"}));
  EXPECT_EQ(run.Console("Client"), tailtest::kTailClientLines);
  EXPECT_EQ(run.LogOf("summary: "), Lines{});
}

}  // namespace
