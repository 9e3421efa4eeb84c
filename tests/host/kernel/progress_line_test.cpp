#include "host/kernel/progress_line.h"

#include <gtest/gtest.h>

namespace host::kernel {
namespace {

// The virtual time in whole milliseconds, its 8 ms frames and the trace in megabytes of 10^6 bytes
// with one decimal.
TEST(ProgressLine, Text) {
  EXPECT_EQ(ProgressText(0, -1), "zelko: 0 ms of virtual time, 0 frames, no trace");
  EXPECT_EQ(ProgressText(12007999, 0),
            "zelko: 12007 ms of virtual time, 1500 frames, trace 0.0 MB");
  EXPECT_EQ(ProgressText(86400000000ull, 1234567890),
            "zelko: 86400000 ms of virtual time, 10800000 frames, trace 1234.6 MB");
}

}  // namespace
}  // namespace host::kernel
