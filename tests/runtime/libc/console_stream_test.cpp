/*
 * Checks the exact text that reaches the fake kernel's console, and when it gets there, for both
 * the stream and the printf form.
 */
#include "runtime/libc/console_stream.h"

#include <gtest/gtest.h>

#include "tests/support/fake_kernel.h"

namespace {

TEST(ConsoleStream, WritesWholeLinesAtTheirLineFeed) {
  qbxtest::FakeKernel kernel;
  // The closing std::dec matters because the number base is sticky.
  ConsoleOut() << "pose " << 12 << ' ' << std::hex << 255 << std::dec;
  EXPECT_EQ(kernel.console, "");
  // This line feed also releases the text held back from the previous statement.
  ConsoleOut() << "\n\tdetail\n";
  EXPECT_EQ(kernel.console, "pose 12 ff\n\tdetail\n");
  ConsoleOut() << "tail" << std::flush;
  EXPECT_EQ(kernel.console, "pose 12 ff\n\tdetail\ntail");
}

TEST(ConsoleStream, PrintfWritesShortAndLongTextExactly) {
  qbxtest::FakeKernel kernel;
  EXPECT_EQ(ConsolePrintf("x=%d %s\n", 5, "ok"), 7);
  std::string longText(1000, 'q');
  EXPECT_EQ(ConsolePrintf("%s!", longText.c_str()), 1001);
  EXPECT_EQ(kernel.console, "x=5 ok\n" + longText + "!");
}

}  // namespace
