#include "runtime/kernel/kernel_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/kernel/podule_glue.h"
#include "tests/support/fake_kernel.h"

// The platform's TermGlobals of this test program: it tells the fake kernel when it runs.
extern "C" void TermGlobals() {
  if (qbxtest::FakeKernel::current != nullptr) {
    qbxtest::FakeKernel::current->log.push_back("TermGlobals");
  }
}

namespace {

TEST(KernelCalls, WithoutKernelEveryCallReportsAbsence) {
  OID oid = 7;
  EXPECT_EQ(WhoAmI(&oid), zelko::kKernelAbsent);
  EXPECT_EQ(oid, 7);
  EXPECT_EQ(Send({1, 2}, "x", 1), zelko::kKernelAbsent);
  EXPECT_EQ(Receive({}, nullptr, 0, nullptr, nullptr), zelko::kKernelAbsent);
  ExitInvocation(0, 0);  // nothing installed: returns without effect
}

TEST(KernelCalls, StubsReachTheInstalledTableWithTheirArguments) {
  qbxtest::FakeKernel kernel;
  kernel.self = 42;
  OID oid = -1;
  ASSERT_EQ(WhoAmI(&oid), 0);
  EXPECT_EQ(oid, 42);

  uint32_t words[2] = {6, 9};
  ASSERT_EQ(Send({3, 11}, words, sizeof words), 0);
  ASSERT_EQ(kernel.sent.size(), 1u);
  EXPECT_EQ(kernel.sent[0].target, (OServiceEntry{3, 11}));
  EXPECT_EQ(kernel.sent[0].bytes.size(), 8u);

  RBoxID box;
  ASSERT_EQ(SendWithRBox({3, 12}, words, 4, &box), 0);
  EXPECT_EQ(box.owner, 42);

  MemoryRegionID id = 0;
  void* base = nullptr;
  ASSERT_EQ(NewSharedMemoryRegion(4096, 2, &id, &base), 0);
  EXPECT_NE(id, 0);
  void* again = nullptr;
  ASSERT_EQ(AttachMemoryRegion(id, 1, &again), 0);
  EXPECT_EQ(again, base);
}

TEST(KernelCalls, ReceiveReturnsTheBlockStatus) {
  qbxtest::FakeKernel kernel;
  kernel.onReceive = [](RBoxID, void* buf, size_t size, uint32_t* got) {
    std::memset(buf, 0xab, size);
    if (got) *got = static_cast<uint32_t>(size);
    return OStatus{24};
  };
  uint8_t buf[4] = {};
  uint32_t got = 0;
  EXPECT_EQ(Receive({1, 0}, buf, sizeof buf, &got, nullptr), 24);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buf[3], 0xab);
}

// The glue calls slots 0 and 1 with 0, and neither while the caller flags are set.
TEST(KernelCalls, PoduleGlueRunsThePoduleConstructorsAndDestructorsWhileTheFlagsAreZero) {
  qbxtest::FakeKernel kernel;
  ASSERT_EQ(Sorlan_Podule_Caller_Flags, 0u);
  {
    Sorlan_Podule_ZELKOPodule_ctor_ glue;
    EXPECT_EQ(kernel.log, std::vector<std::string>{"PoduleCtors 0"});
  }
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"PoduleCtors 0", "PoduleDtors 0"}));
  kernel.log.clear();
  Sorlan_Podule_Caller_Flags = 1;
  { Sorlan_Podule_ZELKOPodule_ctor_ glue; }
  Sorlan_Podule_Caller_Flags = 0;
  EXPECT_TRUE(kernel.log.empty());
}

// Delete traps once (space 0, call 32) and, before it traps, runs TermGlobals.
TEST(KernelCalls, DeleteRunsTermGlobalsBeforeTrapping) {
  qbxtest::FakeKernel kernel;
  (void)Delete();  // the order of what it does is the point, not the fake's status
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"TermGlobals", "Trap 0/32"}));
}

}  // namespace
