/*
 * Runs object startup on a small entry table and checks the order of kernel calls. The first
 * argument word becomes the heap's minimum region size, and EndOfStartup is reached even when
 * registration fails.
 */
#include "runtime/startup/object_startup.h"

#include <gtest/gtest.h>

#include "runtime/startup/heap_hooks.h"
#include "tests/support/fake_kernel.h"

namespace {

void Entry(void*) {}

// The kEntryTableEnd row closes the table and is not counted, so three entries are registered.
ObjectEntry table[] = {{0, &Entry}, {1, &Entry}, {4, &Entry}, {kEntryTableEnd, &ObjectStartup}};

TEST(ObjectStartup, RegistersTheTableThenFollowsUpThenEnds) {
  qbxtest::FakeKernel kernel;
  uint32_t argument[1] = {32768};
  RunObjectStartup(argument, table);
  EXPECT_EQ(mallocsup_minimumRegionSize, 32768u);
  EXPECT_EQ(kernel.log,
            (std::vector<std::string>{"RegisterEntryTable", "StartupFollowUp", "EndOfStartup"}));
  EXPECT_EQ(kernel.registeredCount, 3);
  EXPECT_EQ(kernel.followUp, (std::vector<int32_t>{13, 3}));
}

TEST(ObjectStartup, FailedRegistrationSkipsTheFollowUpAndStillEnds) {
  qbxtest::FakeKernel kernel;
  kernel.registerStatus = 17;
  uint32_t argument[1] = {16384};
  RunObjectStartup(argument, table);
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"RegisterEntryTable", "EndOfStartup"}));
}

}  // namespace

// Defined outside the unnamed namespace to have external linkage; it holds just the end row.
ObjectEntry ObjectEntryTable[] = {{kEntryTableEnd, &ObjectStartup}};
