// Every end has a reason: an object that breaks its channel is ended with a line that says how,
// and one that has no descriptor left gets a status from the call that needed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

bool OnSockets() {
  const char* transport = std::getenv("QBX_TRANSPORT");
  return transport != nullptr && std::strcmp(transport, "socket") == 0;
}

struct RingCase {
  const char* how;  // corrupt-ring's argument
  const char* fault;
};
void PrintTo(const RingCase& c, std::ostream* out) { *out << c.how; }

const RingCase kRingCases[] = {
    {"head", "ring head 262152 bytes ahead of what was read, more than the ring holds (262144)"},
    {"frame", "frame of 2147483647 bytes, more than the largest packet (65792)"},
};

class FaultRingCorruption : public ::testing::TestWithParam<RingCase> {};

TEST_P(FaultRingCorruption, EndsTheObjectWithWhatWasWrongAndTheRestRuns) {
  if (OnSockets()) GTEST_SKIP() << "the socket transport has no rings";
  const RingCase& c = GetParam();
  auto run = qbxtest::BootSystem(std::string("watchdog 20\nprogram A zelko_testobject\n") +
                                 "program H hostile_object corrupt-ring:" + c.how +
                                 "\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  // clang-format off
  EXPECT_EQ(run.LogOf("H: "),
            (Lines{"H: started as oid 2", "H: entry table registered (11 entries)",
                   "H: start-up follow-up {13, 11}", "H: end of start-up", "H: Init -> status 0",
                   std::string("H: broke its channel: ") + c.fault, "H: died (signal 9)",
                   "H: Start -> died"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H was stopped"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("B: Destroy -> "), (Lines{"B: Destroy -> status 3"}));
}

INSTANTIATE_TEST_SUITE_P(Rings, FaultRingCorruption, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.how); });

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
