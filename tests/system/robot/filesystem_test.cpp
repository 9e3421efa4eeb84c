// Files of "/FC" through the file system client and the host's file system manager, on the real
// kernel: every operation reaches the manager at its own selector (open 1, close 2, read 3,
// write 4, stat 5, lseek 6, opendir 7, mkdir 8, rename 9, unlink and rmdir 10, unusedsize 11,
// fcntl 12), as the client's Calls carry them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

TEST(FileSystemSystem, ClientWorksOnTheMediumAndStaysInsideIt) {
  char pattern[] = "/tmp/qbx-fs-system-XXXXXX";
  std::string top = mkdtemp(pattern);
  std::string root = top + "/fc";
  mkdir(root.c_str(), 0755);
  mkdir((root + "/TEST").c_str(), 0755);
  std::ofstream(top + "/outside.txt") << "secret";

  auto run = qbxtest::BootSystem("root " + root +
                                 "\n"
                                 "program FileSystemManager FileSystemManager\n"
                                 "program Client fs_client\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(
      run.Console("Client"),
      (Lines{"open for writing -> 0 error 0, selectors: 1",
             "write -> 11 error 0, selectors: 4",
             "close -> 0 error 0, selectors: 2",
             "open for reading -> 0 error 0, selectors: 1",
             "read -> 11 error 0, selectors: 3",
             "text 'hello robot'",
             "lseek -> 6 error 0, selectors: 6",
             "read after seek -> 5 error 0, selectors: 3",
             "text 'robot'",
             "close -> 0 error 0, selectors: 2",
             "stat -> 0 error 0, selectors: 5",
             "size 11 dir 0",
             "mkdir -> 0 error 0, selectors: 8",
             "/FC/TEST: . .. NEW.TXT SUB, selectors: 7",
             "rename -> 0 error 0, selectors: 9",
             "/FC/TEST: . .. OLD.TXT SUB, selectors: 7",
             "unlink -> 0 error 0, selectors: 10",
             "unlink again -> -1 error 16, selectors: 10",
             "rmdir -> 0 error 16, selectors: 10",  // the last error stays until the next failure
             "open outside the medium -> -1 error 16, selectors: 1",
             "open with a blank -> -1 error 3, selectors: none",  // refused before any request
             "close a stranger's descriptor -> -1 error 4, selectors: 2",
             "unusedsize is not negative -> 1 error 4, selectors: 11",
             "fcntl -> 0 error 4, selectors: 12",
             "fcntl status 21",  // not supported by this manager
             "c open -> 3 errno 0, selectors: 1",
             "c write -> 18 errno 0, selectors: 4",
             "c lseek -> 5 errno 0, selectors: 6",
             "c read -> 3 errno 0, selectors: 3",
             "c text 'one'",
             "c fstat -> 0 errno 0, selectors: 5",
             "c size 18 mode 33279 blocks 1",
             "c close -> 0 errno 0, selectors: 2",
             "c fstat closed -> -1 errno 9, selectors: none",
             "c open missing -> -1 errno 2, selectors: 1",
             "c open outside -> -1 errno 2, selectors: 1",
             "c open exclusive -> -1 errno 17, selectors: 1",
             "c line line one",
             "c line line two",
             "c stdio, selectors: 1 3 3 2",
             "c unlink -> 0 errno 0, selectors: 10"}));
  std::system(("rm -rf " + top).c_str());
}

}  // namespace
