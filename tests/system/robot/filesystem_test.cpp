// Files of "/FC" through the file system client and the host's file system manager, on the real
// kernel.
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
  EXPECT_EQ(run.Console("Client"),
            (Lines{"open for writing -> 0 error 0",
                   "write -> 11 error 0",
                   "close -> 0 error 0",
                   "read -> 11 error 0",
                   "text 'hello robot'",
                   "lseek -> 6 error 0",
                   "read after seek -> 5 error 0",
                   "text 'robot'",
                   "close -> 0 error 0",
                   "stat -> 0 error 0",
                   "size 11 dir 0",
                   "mkdir -> 0 error 0",
                   "/FC/TEST: . .. NEW.TXT SUB",
                   "rename -> 0 error 0",
                   "/FC/TEST: . .. OLD.TXT SUB",
                   "unlink -> 0 error 0",
                   "unlink again -> -1 error 16",
                   "rmdir -> 0 error 16",  // the last error stays until the next failure
                   "open outside the medium -> -1 error 16",
                   "open with a blank -> -1 error 3",
                   "close a stranger's descriptor -> -1 error 4",
                   "c open -> 3 errno 0",
                   "c write -> 18 errno 0",
                   "c lseek -> 5 errno 0",
                   "c read -> 3 errno 0",
                   "c text 'one'",
                   "c fstat -> 0 errno 0",
                   "c size 18 mode 33279 blocks 1",
                   "c close -> 0 errno 0",
                   "c fstat closed -> -1 errno 9",
                   "c open missing -> -1 errno 2",
                   "c open outside -> -1 errno 2",
                   "c open exclusive -> -1 errno 17",
                   "c line line one",
                   "c line line two",
                   "c unlink -> 0 errno 0"}));
  std::system(("rm -rf " + top).c_str());
}

}  // namespace
