// Every end has a reason: an object that breaks its channel is ended with a line that says how,
// and one that has no descriptor left gets a status from the call that needed one. Descriptors an
// object passes along with its requests are closed as they arrive.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"
#include "tests/system/faults/background_run.h"

namespace {

using Lines = std::vector<std::string>;

bool OnSockets() {
  const char* transport = std::getenv("QBX_TRANSPORT");
  return transport != nullptr && std::strcmp(transport, "socket") == 0;
}

// The object H, between A and B, does `act` in its Start: it is ended with the fault named in the
// log, and B's call to A and the rest of the run go on.
void ExpectEndedForBreakingItsChannel(const std::string& act, const std::string& fault) {
  auto run =
      qbxtest::BootSystem("watchdog 20\nprogram A zelko_testobject\nprogram H hostile_object " +
                          act + "\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  // clang-format off
  EXPECT_EQ(run.LogOf("H: "),
            (Lines{"H: started as oid 2", "H: entry table registered (11 entries)",
                   "H: start-up follow-up {13, 11}", "H: end of start-up", "H: Init -> status 0",
                   "H: broke its channel: " + fault, "H: died (signal 9)", "H: Start -> died"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H was stopped"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("B: Destroy -> "), (Lines{"B: Destroy -> status 3"}));
}

struct RingCase {
  const char* how;  // corrupt-ring's argument
  const char* fault;
};
void PrintTo(const RingCase& c, std::ostream* out) { *out << c.how; }

const RingCase kRingCases[] = {
    {"head", "ring head 262152 bytes ahead of what was read, more than the ring holds (262144)"},
    {"frame", "frame of 2147483647 bytes, more than the largest packet (65792)"},
    {"closed", "closed its ring"},
};

class FaultRingCorruption : public ::testing::TestWithParam<RingCase> {};

TEST_P(FaultRingCorruption, EndsTheObjectWithWhatWasWrongAndTheRestRuns) {
  if (OnSockets()) GTEST_SKIP() << "the socket transport has no rings";
  ExpectEndedForBreakingItsChannel(std::string("corrupt-ring:") + GetParam().how, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Rings, FaultRingCorruption, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.how); });

// A control message with more descriptors than the kernel makes room for (two) comes cut short:
// the object is ended as one that wrote nonsense into its ring, on either transport.
TEST(FaultDescriptorPassing, MoreDescriptorsThanAControlMessageHoldsBreakTheChannel) {
  ExpectEndedForBreakingItsChannel(
      "pass-fds:3:1", "control message cut short: more than 2 descriptors passed with one packet");
}

// H passes two descriptors along with each of 1000 requests, then makes regions up to its limit;
// B makes a region after it and shares it with A. The kernel may hold 200 descriptors: had it kept
// the second of each pair, neither H's regions nor B's would have found one.
TEST(FaultDescriptorPassing, EveryDescriptorBeyondARequestsOneIsClosedAndTheOthersGoOn) {
  qbxtest::BootOptions options;
  options.limits = {{RLIMIT_NOFILE, 200}};
  auto run = qbxtest::BootSystem(
      "limit regions 64\n"
      "program A zelko_testobject\n"
      "program H hostile_object pass-fds:2:1000 regions\n"
      "program B zelko_testobject share:A\n",
      options);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.Console("H"),
            (Lines{"pass-fds: 1000 requests with 2 descriptors each, 1000 answered with status 0",
                   "regions: 64, then status 18", "tallied 0 messages"}));
  EXPECT_EQ(run.LogOf("H: over"), (Lines{"H: over its limit of 64 shared regions"}));
  EXPECT_EQ(run.LogOf("summary"), Lines{});
  EXPECT_EQ(run.Console("B")[4], "share:A -> region 65 status 0");
  EXPECT_EQ(run.Console("A")[4], "attach 65 -> status 0 0 word cafe0041 same base 1");
}

// The kernel's descriptors, or -1 when this user may not list them.
int DescriptorsOf(pid_t pid) {
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) count += e->d_name[0] != '.';
  closedir(dir);
  return count;
}

// Counted from outside while H waits in its Start after its requests: the kernel holds as many
// descriptors after a thousand requests with two descriptors each as after none.
TEST(FaultDescriptorPassing, TheKernelHoldsAsManyDescriptorsAfterAThousandRequestsAsAfterNone) {
  std::vector<int> counts;
  for (const char* requests : {"0", "1000"}) {
    SCOPED_TRACE(requests);
    qbxtest::BackgroundRun run(std::string("watchdog 60\nprogram A zelko_testobject\n") +
                               "program B zelko_testobject share:A\n" +
                               "program H hostile_object pass-fds:2:" + requests + " hang\n");
    ASSERT_TRUE(run.AwaitConsoleLine("H", std::string("pass-fds: ") + requests +
                                              " requests with 2 descriptors each, " + requests +
                                              " answered with status 0"));
    counts.push_back(DescriptorsOf(run.pid));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 143);
    if (counts.back() == -1) GTEST_SKIP() << "the kernel's descriptors cannot be listed here";
  }
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1], counts[0]);
}

// Without a free descriptor the region's cannot be received: the request fails with 13 and the
// region is given back, so that once descriptors are free again the whole limit of 256 is there.
TEST(FaultDescriptors, AnObjectOutOfDescriptorsGetsAStatusAndGoesOn) {
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject share:B\nprogram B zelko_testobject\n"
      "program H hostile_object exhaust-fds regions release-fds regions\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H"),
            (Lines{"descriptors exhausted", "regions: 0, then status 13", "descriptors released",
                   "regions: 256, then status 18", "tallied 0 messages"}));
  EXPECT_EQ(run.LogOf("H: over"), (Lines{"H: over its limit of 256 shared regions"}));
  // A's region, made before H's, is still shared.
  EXPECT_EQ(run.Console("B")[4], "attach 1 -> status 0 0 word cafe0001 same base 1");
}

}  // namespace
