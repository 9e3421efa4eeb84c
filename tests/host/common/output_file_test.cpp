// The run's output files: no link at the path is followed, an old file of its own is emptied, and
// a write that fails part way leaves the file on its last whole line.
#include "host/common/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/system_boot.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only a regular file is written: a FIFO is refused whether a reader holds it or not, and so is a
// device (nothing is opened that could make the writer wait).
TEST(OutputFile, LinksAndAnythingButARegularFileAreRefusedAndAnOldFileIsEmptied) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/victim", "keep me\n");
  qbxtest::WriteFile(dir + "/old.log", "an older run\n");
  ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/soft.log").c_str()), 0);
  ASSERT_EQ(link((dir + "/victim").c_str(), (dir + "/hard.log").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir + "/null.log").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo.log").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir + "/read-fifo.log").c_str(), 0600), 0);
  const int reader = open((dir + "/read-fifo.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Case {
    const char* name;
    const char* error;  // empty when it opens
  };
  const Case cases[] = {
      {"soft.log", "it is a symbolic link"},
      {"hard.log", "it is a hard link to another file"},
      {"null.log", "it is a symbolic link"},
      {"fifo.log", "it is not a regular file"},
      {"read-fifo.log", "it is not a regular file"},
      {"../../../../../../../../dev/null", "it is not a regular file"},
      {"../../../../../../../../dev/full", "it is not a regular file"},
      {"missing/x.log", "No such file or directory"},
      {".", "Is a directory"},
      {"old.log", ""},
      {"new.log", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::OutputFile file;
    std::string error;
    EXPECT_EQ(file.Open(dir + "/" + c.name, &error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file.IsOpen(), *c.error == '\0');
    EXPECT_EQ(file.Append("x\n", 2), *c.error == '\0');
  }
  EXPECT_EQ(ReadFile(dir + "/victim"), "keep me\n");
  EXPECT_EQ(ReadFile(dir + "/old.log"), "x\n");
  EXPECT_EQ(ReadFile(dir + "/new.log"), "x\n");
  close(reader);
}

// A file-size limit reached in the middle of a write, as `ulimit -f` does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

TEST(OutputFile, AWriteCutShortLeavesTheFileOnItsLastWholeLine) {
  const std::string path = qbxtest::ScratchDirectory() + "/trace.csv";
  host::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, &error)) << error;
  {
    FileSizeLimit limit(20);
    EXPECT_TRUE(file.Append("one\n", 4));
    EXPECT_FALSE(file.Append("two\nthree\nfour,fi", 18));  // 16 of them fit
    EXPECT_EQ(file.error(), EFBIG);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Append("five\n", 5));  // nothing more reaches the file
  }
  EXPECT_EQ(ReadFile(path), "one\ntwo\nthree\n");
}

// A full disk: a file system without room under the file.
TEST(OutputFile, AFullDiskFailsTheWriteWithItsError) {
  if (!qbxtest::CanMountFullDisk()) GTEST_SKIP() << "this test may not mount a file system";
  const std::string dir = qbxtest::ScratchDirectory();
  EXPECT_EXIT(
      {
        if (!qbxtest::MountFullDisk(dir)) _exit(2);
        host::OutputFile file;
        std::string error;
        const bool opened = file.Open(dir + "/kernel.log", &error);
        const bool appended = file.Append("line\n", 5);
        std::fprintf(stderr, "opened %d, appended %d: %s\n", opened, appended,
                     std::strerror(file.error()));
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "opened 1, appended 0: No space left on device\n");
}

}  // namespace
