// An object process holds its standard streams and its own channel, nothing the kernel opened for
// itself or for the other objects (kernel.log, consoles, the boot file, other channels, regions).
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

TEST(FaultDescriptors, AnObjectHoldsOnlyItsOwnChannel) {
  // A and B come first, so their channels, consoles and region exist when H starts; the region
  // A shares is open in the kernel too.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject share:B\n"
      "program B zelko_testobject\n"
      "program H hostile_object fds\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H")[0], "descriptors: 0 1 2 channel");
  // The others go on: B attached A's region after H listed its descriptors.
  EXPECT_EQ(run.Console("B")[4], "attach 1 -> status 0 0 word cafe0001 same base 1");
}

}  // namespace
