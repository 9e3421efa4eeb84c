// Resources of the whole robot: objects that each stay within their limits use up the
// descriptors together, and an object that takes more memory than its limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "tests/support/sanitizers.h"
#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// Three hostile objects each make their 256 regions; the kernel has 600 descriptors. B shares a
// region with A before them, C after them.
TEST(FaultResources, DescriptorsRunOutTogetherAndTheOthersGoOn) {
  qbxtest::BootOptions options;
  options.limits = {{RLIMIT_NOFILE, 600}};
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject share:A\n"
      "program H1 hostile_object regions\n"
      "program H2 hostile_object regions\n"
      "program H3 hostile_object regions\n"
      "program C zelko_testobject share:A call:A:4:7 rbox:A:4:8 timer:20000\n",
      options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "");  // no line per refusal
  EXPECT_EQ(run.Console("H1")[0], "regions: 256, then status 18");
  EXPECT_EQ(run.Console("H2")[0], "regions: 256, then status 18");
  ASSERT_FALSE(run.Console("H3").empty()) << run.output;
  const std::string h3 = run.Console("H3")[0];
  EXPECT_EQ(h3.substr(h3.find(',')), ", then status 19");
  EXPECT_EQ(run.LogOf("H3: shared"),
            (Lines{"H3: shared region refused: no descriptor left (Too many open files)"}));
  EXPECT_EQ(run.LogOf("run: 2 "), (Lines{"run: 2 shared regions refused for want of descriptors"}));
  EXPECT_EQ(run.kernelLog.back(), "summary: descriptors ran out");
  // What was accepted before stays: A attaches B's region and reads what B wrote.
  EXPECT_EQ(run.Console("B")[4], "share:A -> region 1 status 0");
  EXPECT_EQ(run.Console("A")[4], "attach 1 -> status 0 0 word cafe0001 same base 1");
  // C's region is refused; its call, reply box and timer are served as usual.
  const Lines c = run.Console("C");
  ASSERT_EQ(c.size(), 11u);
  EXPECT_EQ(Lines(c.begin() + 4, c.end()),
            (Lines{"share:A -> region 0 status 19",
                   "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee",
                   "rbox:A:4:8 -> status 0 reply 00000008 eeeeeeee eeeeeeee eeeeeeee",
                   "timer:20000 -> status 0", "timer 20000 now 20000", "DoStop", "DoDestroy"}));
}

TEST(FaultResources, AnObjectsMemoryStopsAtItsLimit) {
  if (qbxtest::kAddressSanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
  struct Case {
    const char* directive;
    const char* console;
  };
  const Case cases[] = {
      {"limit memory 67108864\n", "hog: 63 MiB, then refused"},
      {"", "hog: 100 MiB"},  // within the default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directive);
    auto run = qbxtest::BootSystem(std::string(c.directive) +
                                   "runlength 50\n"
                                   "program H hostile_object hog:100\n"
                                   "program A zelko_testobject\n"
                                   "program B zelko_testobject call:A:4:7\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.Console("H"), (Lines{c.console, "tallied 0 messages"}));
    EXPECT_EQ(run.Console("B")[4],
              "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  }
}

// Shared memory an object fills itself (an anonymous shared mapping of 128 MiB, then a file of
// /dev/shm as large) counts against its limit of 32 MiB where the kernel bounds objects by memory
// cgroups: the object is ended when it goes beyond, the others go on. Elsewhere the limit is
// documented to bound private memory only, kernel.log says so, and both are granted. (A long
// watchdog: filling memory on a loaded machine is no silence.)
TEST(FaultResources, SharedMemoryAnObjectFillsIsBoundedWhereTheMachineAllows) {
  if (qbxtest::kAddressSanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
  auto run = qbxtest::BootSystem(
      "watchdog 60\n"
      "limit memory 33554432\n"
      "runlength 50\n"
      "program H hostile_object shared-hog:128\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n");
  const Lines bound = run.LogOf("object memory: ");
  ASSERT_EQ(bound.size(), 1u) << run.output;
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  if (bound[0].starts_with("object memory: limit memory bounds private memory only")) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.Console("H"),
              (Lines{"shared anonymous: filled", "shared file: filled", "tallied 0 messages"}));
    return;
  }
  EXPECT_TRUE(
      bound[0].starts_with("object memory: limit memory bounds all the memory of each "
                           "object and what it forks, shared memory included"))
      << bound[0];
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(run.Console("H"), Lines{});
  EXPECT_EQ(run.LogOf("H: died"), (Lines{"H: died (signal 9)"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H died"}));
}

}  // namespace
