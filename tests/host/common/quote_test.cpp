#include "host/common/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::Escaped;
using host::Quote;

// What a terminal or a log reader would take for something else is shown escaped; printable text,
// whole UTF-8 characters and the backslash stay as they are.
TEST(Quote, ControlAndNonUtf8BytesAreShownEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // clang-format off
  const Case cases[] = {
      {"plain text: a.S b.O # 1", "plain text: a.S b.O # 1"},
      {"tab\tline\ncr\r", "tab\\tline\\ncr\\r"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\xb4", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\xb4"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},              // C1 control (CSI)
      {"\xc0\xaf", "\\xc0\\xaf"},                      // overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},             // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},             // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},    // beyond U+10FFFF
      {"\xe2\x82", "\\xe2\\x82"},                      // cut short at the end
      {"\xe2\x82x", "\\xe2\\x82x"},                    // cut short before text
      {"back\\slash \\x41", "back\\slash \\x41"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Escaped(c.text), c.shown);
    EXPECT_EQ(Quote(c.text, "'"), "'" + c.shown + "'");
    // Quoted again, as the kernel quotes an object's line, it reads the same.
    EXPECT_EQ(Escaped(Escaped(c.text)), c.shown);
  }
}

// At most 200 characters of the shown text, cut between characters and escapes, never inside one.
TEST(Quote, ALongTextIsCutWholeCharactersFirst) {
  EXPECT_EQ(Quote(std::string(200, 'x')), std::string(200, 'x'));
  EXPECT_EQ(Quote(std::string(201, 'x'), "'"), "'" + std::string(200, 'x') + "'...");
  EXPECT_EQ(Quote(std::string(198, 'x') + "\x01"), std::string(198, 'x') + "...");
  EXPECT_EQ(Quote(std::string(196, 'x') + "\x01"), std::string(196, 'x') + "\\x01");
  EXPECT_EQ(Quote(std::string(198, 'x') + "\xe2\x82\xac!"), std::string(198, 'x') + "...");
  EXPECT_EQ(Quote(std::string(197, 'x') + "\xe2\x82\xac"), std::string(197, 'x') + "\xe2\x82\xac");
  EXPECT_EQ(Quote(""), "");
}

}  // namespace
