#include <gtest/gtest.h>

#include <string>

#include "services/ofs/ofs.h"

namespace {

TEST(OfsNames, Canonicalize) {
  struct Case {
    const char* in;
    const char* out;
  };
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
  EXPECT_STREQ(OFSProxy::FSErrorMessage(29), "Sorry, Unknown Error Code of OFS...");
  EXPECT_STREQ(OFSProxy::FSErrorMessage(-1), "Sorry, Unknown Error Code of OFS...");
}

}  // namespace
