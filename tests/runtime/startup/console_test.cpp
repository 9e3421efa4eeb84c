/*
 * Checks console input and output against a fake kernel, where consoleInput holds the characters
 * still to be read and console collects what was written. ReadChar() fetches and edits a whole
 * line, then hands it out one character per call, so what remains in consoleInput shows how far
 * the reader has gone. Each case makes its own kernel before using the console.
 */
#include <gtest/gtest.h>

#include "runtime/startup/console_line.h"
#include "runtime/startup/rtsys_console.h"
#include "tests/support/fake_kernel.h"

namespace {

// Reads characters until the line reader reports the end of input.
std::string ReadAll(ConsoleLine& line) {
  std::string out;
  char c;
  while (line.ReadChar(&c) == 1) out.push_back(c);
  return out;
}

TEST(ConsoleLine, EditsBackspacesAndDeliversOneCharacterPerRead) {
  struct Case {
    const char* name;
    std::string input;
    std::string delivered;
  };
  const Case cases[] = {
      {"backspace removes the character before it", "ab\bc\n", "ac\n"},
      {"backspace first on a line removes nothing", "\bx\n", "x\n"},
      {"two lines", "ab\ncd\n", "ab\ncd\n"},
      {"backspaces past the start", "a\b\b\bz\n", "z\n"},
      {"last line without line feed", "xyz", "xyz"},
      {"empty input", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qbxtest::FakeKernel kernel;
    kernel.consoleInput = c.input;
    ConsoleLine line;
    EXPECT_EQ(ReadAll(line), c.delivered);
  }
}

TEST(ConsoleLine, LinesLongerThan256AreCutAndContinueWithTheNextRead) {
  qbxtest::FakeKernel kernel;
  kernel.consoleInput = std::string(300, 'a') + "\n";
  ConsoleLine line;
  char c;
  // Of the 301 characters, 256 fill the first line, which leaves 44 letters and the line feed, 45
  // in all.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(line.ReadChar(&c), 1);
  // The first line ended after 256 characters without its line feed; nothing more is read yet.
  EXPECT_EQ(kernel.consoleInput.size(), 45u);
  EXPECT_EQ(ReadAll(line), std::string(44, 'a') + "\n");
}

TEST(ConsoleLine, ReadsOnlyAsMuchInputAsTheLineNeeds) {
  qbxtest::FakeKernel kernel;
  // The first line uses up five input characters but delivers three, since the backspace and the b
  // it erases both drop out.
  kernel.consoleInput = "ab\bc\nnext\n";
  ConsoleLine line;
  char c;
  std::string got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(line.ReadChar(&c), 1);
    got.push_back(c);
  }
  EXPECT_EQ(got, "ac\n");
  EXPECT_EQ(kernel.consoleInput, "next\n");
}

TEST(RtsysConsole, PutHexWritesEightLowerCaseDigits) {
  // Short values are padded with zeros, and a set top bit prints as a digit, not as a sign.
  const std::pair<uint32_t, const char*> cases[] = {
      {31, "0000001f"}, {0, "00000000"}, {0xDEADBEEF, "deadbeef"}, {0x80000001, "80000001"}};
  for (const auto& [value, text] : cases) {
    qbxtest::FakeKernel kernel;
    rtsysPutHex(value);
    EXPECT_EQ(kernel.console, text);
  }
}

TEST(RtsysConsole, PutWritesTheTextAndReturnsTheTrapResult) {
  qbxtest::FakeKernel kernel;
  // 15 is the length of the text with its line feed.
  EXPECT_EQ(rtsysPut("abort() called\n"), 15);
  EXPECT_EQ(kernel.console, "abort() called\n");
}

}  // namespace
