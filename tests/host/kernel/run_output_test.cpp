// How the kernel's output shows an object's console line: control characters escaped, the rest
// as it was written.
#include "host/kernel/run_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of console lines through EscapeControls and compares each result with the exact
// text expected.
TEST(RunOutput, ControlCharactersOfAConsoleLineAreEscaped) {
  struct Case {
    // A std::string, since one case holds a nul byte and keeps it by passing the length 8.
    std::string line;
    const char* shown;
  };
  // C2 9B is a C1 control in UTF-8, so both bytes are escaped; C2 A0, just past that range, stays.
  const Case cases[] = {
      {"plain text, 100%", "plain text, 100%"},
      {"tab\tstays", "tab\tstays"},
      {"\x1b[2J\x1b[Hclear", "\\x1b[2J\\x1b[Hclear"},
      {"over\rwrite", "over\\x0dwrite"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x01\x1f", "\\x01\\x1f"},
      {"c1 \xc2\x9b"
       "31m \xc2\x80",
       "c1 \\xc2\\x9b31m \\xc2\\x80"},
      {"utf-8 \xc2\xa0 \xc3\xa9 \xe2\x82\xac", "utf-8 \xc2\xa0 \xc3\xa9 \xe2\x82\xac"},
      {"a lone \xc2", "a lone \xc2"},
      {"backslash \\x1b", "backslash \\x1b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(host::kernel::EscapeControls(c.line), c.shown);
  }
}

}  // namespace
