// Fixed inputs through the fuzz drivers: the drivers stay built in every build, and inputs that
// once broke a handler stay in the suite.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/comm_fuzz.h"

namespace {

std::vector<uint8_t> Seeded(unsigned seed, size_t n) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// clang-format off
// No buffer size, then a control message adding observer (200, 21) with min 1 and max 1; the
// message runs to the end of the input.
const std::vector<uint8_t> kSubjectFlow = {
    0, 0, 156, 0,                               // configuration byte, op 0, length 156
    12, 0, 0, 0, 7, 0, 0, 0, 200, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
};
// clang-format on

TEST(CommFuzzDrivers, SurviveFixedAndRandomInputs) {
  EXPECT_EQ(qbxfuzz::FuzzSubject(kSubjectFlow.data(), kSubjectFlow.size()), 0);
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::vector<uint8_t> bytes = Seeded(seed, 64 + seed * 4);
    EXPECT_EQ(qbxfuzz::FuzzSubject(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(qbxfuzz::FuzzObserver(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
