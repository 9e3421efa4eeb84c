#include "host/common/demand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

void BreakAnInvariant(int answer) { QBX_DEMAND(answer == 41); }
constexpr int kDemandLine = __LINE__ - 1;

// A broken invariant stops the process with its place and condition; one that holds lets it go on.
TEST(Demand, ABrokenInvariantAbortsNamingItsPlace) {
  BreakAnInvariant(41);
  const std::string line = std::string(__FILE__) + ":" + std::to_string(kDemandLine) +
                           ": invariant broken: answer == 41\n";
  EXPECT_DEATH(BreakAnInvariant(42), testing::HasSubstr(line));
}

}  // namespace
