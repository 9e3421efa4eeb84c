/*
 * Calls the static name helpers of OFS and the error texts of OFSProxy directly, with no kernel
 * and no open file. Canonicalize is checked first for the rooted path it builds and then for how
 * many bytes it writes into the caller's buffer. The remaining cases fix which characters a name
 * may hold, how letters are upcased and which error numbers have a text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "services/ofs/ofs.h"

namespace {

TEST(OfsNames, Canonicalize) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A ".." at the root stays at the root, so "../../.." gives "/", while "..a" is an ordinary
  // component and is kept.
  const Case cases[] = {
      {"a//b/./c/../d/", "/a/b/d"},
      {"/../x", "/x"},
      {"", "/"},
      {"/", "/"},
      {"/FC/VELOR/../..", "/"},
      {"../../..", "/"},
      {"/FC/./MW//DATA", "/FC/MW/DATA"},
      {"/a/b/..", "/a"},
      {"..a/.b", "/..a/.b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char out[64];
    OFS::Canonicalize(c.in, out);
    EXPECT_EQ(std::string(out), c.out);
  }
}

// The output holds "/" plus the input: a relative name, whose first component gains a slash, must
// not need a byte more (the file system manager's buffer is sized so).
TEST(OfsNames, CanonicalizeWritesNoMoreThanTheNameAndTwoBytes) {
  const char* const names[] = {"a", "ab/c", "a/", "x/../y", "..a", "abc/./d//"};
  const char* const expected[] = {"/a", "/ab/c", "/a", "/y", "/..a", "/abc/d"};
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    // Slash and terminator come on top of the name: "ab/c" has 4 characters and its result "/ab/c"
    // needs 6 bytes.
    const size_t room = std::strlen(names[i]) + 2;
    std::vector<char> out(room + 4, '#');
    OFS::Canonicalize(names[i], out.data());
    EXPECT_EQ(std::string(out.data()), expected[i]);
    // The four # bytes past the allowance reveal a write beyond it, even of a lone terminator.
    EXPECT_EQ(std::string(out.data() + room, 4), "####");
  }
}

TEST(OfsNames, CharacterSetAndUpcase) {
  EXPECT_FALSE(OFS::UnsupportedFileNameFormat("/FC/VELOR/MW/DATA/P/BASEPOS.CFG"));
  EXPECT_FALSE(OFS::UnsupportedFileNameFormat("$&#{}~%'()-@^!_/.`az09AZ"));
  for (const char* bad : {"/FC/A B", "/FC/a+b", "/FC/x*", "a\\b", "a:b", "a\tb"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(OFS::UnsupportedFileNameFormat(bad));
  }
  EXPECT_EQ(OFS::CheckAccess("/anything"), 0);
  char out[16];
  OFS::UpcaseAll("/fc/Base-1.cfg", out);
  EXPECT_EQ(std::string(out), "/FC/BASE-1.CFG");
}

TEST(OfsNames, ErrorTexts) {
  EXPECT_STREQ(OFSProxy::FSErrorMessage(0), "\x1b[32mofsSUCCESS\x1b[0m");
  EXPECT_STREQ(OFSProxy::FSErrorMessage(7), "\x1b[32mofsError[FSMNOTFOUND]\x1b[0m");
  EXPECT_STREQ(OFSProxy::FSErrorMessage(28), "\x1b[32mofsError[TIMEOUT]\x1b[0m");
  // 28 still has its own text; 29 and -1 fall outside on either side and share one.
  EXPECT_STREQ(OFSProxy::FSErrorMessage(29), "\x1b[32mSorry, Unknown Error Code of OFS...\x1b[0m");
  EXPECT_STREQ(OFSProxy::FSErrorMessage(-1), "\x1b[32mSorry, Unknown Error Code of OFS...\x1b[0m");
}

}  // namespace
