/*
 * Checks the C library's system calls on two routes: descriptors 0 to 2 are served by the console,
 * higher ones by requests to a file system manager. A fixture plays that manager over the fake
 * kernel, passing file data through a shared region named at open. Its error numbers are
 * translated to errno values, which the failing calls leave in rtsys_errno. The last test runs the
 * same path through the standard C streams.
 */
#include "services/libc/syscalls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/libc/stdio.h"
#include "services/ofs/ofs_records.h"
#include "tests/support/fake_kernel.h"

namespace {

// The low bits pass unchanged while the higher ones move down by one place: 0x602 is 0x600 plus
// 0x2 and becomes 0x300 plus 0x2. Bits with no counterpart are dropped, so 0xF0F0 gives 0.
TEST(Syscalls, OpenFlagsMapToTheFileSystemMode) {
  // clang-format off
  const std::pair<int, int32_t> cases[] = {
      {0x0, 0x0},   {0x1, 0x1},     {0x2, 0x2},     {0x602, 0x302}, {0x8, 0x8},
      {0xA01, 0x501}, {0xF0F0, 0x0}, {0x3, 0x3},
  };
  // clang-format on
  for (const auto& [flags, mode] : cases) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(OfsModeOfOpenFlags(flags), mode);
  }
}

// Several errors share one errno (3, 9, 10 and 15 all give 22), so the original error cannot be
// recovered from it. Numbers without a mapping of their own, such as 99 or -1, fall back to 5.
TEST(Syscalls, FileSystemErrorsMapToErrno) {
  // clang-format off
  const std::pair<int32_t, int> cases[] = {
      {0, 0},   {1, 13},  {3, 22},  {9, 22},   {10, 22}, {15, 22},  {4, 9},   {6, 17},
      {12, 21}, {14, 24}, {16, 2},  {17, 135}, {18, 28}, {19, 20},  {21, 134}, {26, 30},
      {28, 116}, {2, 5},  {5, 5},   {7, 5},    {13, 5},  {27, 5},   {99, 5},  {-1, 5},
  };
  // clang-format on
  for (const auto& [error, expected] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(ErrnoOfOfsError(error), expected);
  }
}

TEST(Syscalls, ConsoleDescriptors) {
  qbxtest::FakeKernel kernel;
  // The backspace takes the b out of the line before it is handed over, so three reads deliver a,
  // c and the newline.
  kernel.consoleInput = "ab\bc\n";
  char c = 0;
  std::string got;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rtsys_read(0, &c, 100), 1);  // one character, whatever was asked
    got.push_back(c);
  }
  EXPECT_EQ(got, "ac\n");
  EXPECT_EQ(rtsys_write(2, "err", 3), 3);  // all three go to console 0
  EXPECT_EQ(kernel.console, "err");
  EXPECT_EQ(rtsys_lseek(1, 40, 0), 0);
  EXPECT_EQ(rtsys_close(0), 0);
  EXPECT_EQ(rtsys_isatty(2), 1);
  EXPECT_EQ(rtsys_isatty(3), 0);
  // The preset 77 tells fields that fstat writes from those it skips.
  RtsysStat st{77, 77, 77, 77, 77};
  EXPECT_EQ(rtsys_fstat(1, &st), 0);
  EXPECT_EQ(st.st_dev, 0u);
  EXPECT_EQ(st.st_mode, 8192u);
  EXPECT_EQ(st.st_blksize, 1024u);
  EXPECT_EQ(st.st_size, 77u);  // not named for the console: left alone
  EXPECT_EQ(st.st_blocks, 77u);
}

// A file system manager over the fake kernel: "/FC/A.TXT" holds `content`, "/FC/DIR" is a
// directory; open gives descriptor 2.
struct FileSystemFixture {
  qbxtest::FakeKernel kernel;
  std::string content = "hello\nworld\n";
  // Shared by all reads and not reset by open or close, so a second open in the same fixture goes
  // on where the last read stopped.
  size_t position = 0;
  MemoryRegionID transfer = 0;
  std::vector<int32_t> openModes;

  FileSystemFixture() {
    kernel.names["FileSystemManager"] = {40, -1};
    // The handler captures this, so a fixture must stay where it was built; a copy's kernel would
    // still work on the first object's members.
    kernel.onCall = [this](OServiceEntry to, const std::vector<uint8_t>& req, void* reply,
                           size_t) -> OStatus {
      int32_t words[4] = {0, 0, 0, 0};
      // The length is bounded by the request, since not every request starts with a terminated
      // name.
      std::string name(reinterpret_cast<const char*>(req.data()),
                       strnlen(reinterpret_cast<const char*>(req.data()), req.size()));
      switch (to.selector) {
        case 1: {  // open
          int32_t mode;
          // An open request holds the name in its first 128 bytes, then the mode, then the id of
          // the region that later reads fill.
          std::memcpy(&mode, req.data() + 128, 4);
          std::memcpy(&transfer, req.data() + 132, 4);
          openModes.push_back(mode);
          words[1] = name == "/FC/A.TXT" ? 2 : -1;
          words[0] = name == "/FC/A.TXT" ? 0 : 16;
          std::memcpy(reply, words, 8);
          return 0;
        }
        case 2:  // close
          std::memcpy(reply, words, 4);
          return 0;
        case 3: {  // read
          int32_t length;
          std::memcpy(&length, req.data() + 8, 4);
          // Limiting the count to what is left makes a read at the end return 0 bytes, which the
          // stream functions take as end of file.
          size_t n = std::min<size_t>(static_cast<size_t>(length), content.size() - position);
          std::memcpy(kernel.RegionBase(transfer), content.data() + position, n);
          position += n;
          words[1] = static_cast<int32_t>(n);
          std::memcpy(reply, words, 8);
          return 0;
        }
        case 5: {  // stat
          bool file = name == "/FC/A.TXT", dir = name == "/FC/DIR";
          words[0] = file || dir ? 0 : 16;
          // The reply words are status, size, an unused 0 and the directory flag.
          words[1] = file ? 1000 : 0;
          words[3] = dir ? 1 : 0;
          std::memcpy(reply, words, 16);
          return 0;
        }
        default: return 0;
      }
    };
  }
};

TEST(Syscalls, StatFillsTheNamedFields) {
  FileSystemFixture fs;
  RtsysStat st{77, 77, 77, 77, 77};
  ASSERT_EQ(rtsys_stat("/FC/A.TXT", &st), 0);
  EXPECT_EQ(st.st_dev, 0u);
  // In octal this is 0100777, a regular file with all permissions; the directory's 16895 below is
  // 040777.
  EXPECT_EQ(st.st_mode, 33279u);
  EXPECT_EQ(st.st_size, 1000u);
  EXPECT_EQ(st.st_blksize, 8192u);
  // 1000 bytes round up to two blocks of 512; the count is not in units of st_blksize, which would
  // give 1.
  EXPECT_EQ(st.st_blocks, 2u);
  ASSERT_EQ(rtsys_stat("/FC/DIR", &st), 0);
  EXPECT_EQ(st.st_mode, 16895u);
  EXPECT_EQ(st.st_blocks, 0u);
  // Without a record to fill, stat still reports that the file exists.
  EXPECT_EQ(rtsys_stat("/FC/A.TXT", nullptr), 0);
  EXPECT_EQ(rtsys_stat("/FC/NONE", &st), -1);
  EXPECT_EQ(rtsys_errno, 2);
}

TEST(Syscalls, OpenRemembersTheNameForFstatUntilClose) {
  FileSystemFixture fs;
  int d = rtsys_open("/FC/A.TXT", 0x602, 0);
  // The manager gave 2, and the caller sees 5 because 0, 1 and 2 belong to the console.
  ASSERT_EQ(d, 5);
  EXPECT_EQ(fs.openModes, (std::vector<int32_t>{0x302}));
  RtsysStat st{};
  // The manager's stat request takes a name and not a descriptor, so fstat depends on the name
  // kept since open.
  EXPECT_EQ(rtsys_fstat(d, &st), 0);
  EXPECT_EQ(st.st_size, 1000u);
  EXPECT_EQ(rtsys_close(d), 0);
  // Cleared first, so that the 9 below can only come from this fstat.
  rtsys_errno = 0;
  EXPECT_EQ(rtsys_fstat(d, &st), -1);
  EXPECT_EQ(rtsys_errno, 9);
  EXPECT_EQ(rtsys_fstat(40, &st), -1);  // never opened
  EXPECT_EQ(rtsys_errno, 9);
}

// The errno comes from three places: the manager's error 16 turned into 2, a name refused up
// front, and a descriptor that is out of range.
TEST(Syscalls, FailuresSetErrnoFromTheFileSystem) {
  {
    FileSystemFixture fs;
    EXPECT_EQ(rtsys_open("/FC/NONE", 0, 0), -1);
    EXPECT_EQ(rtsys_errno, 2);
    EXPECT_EQ(rtsys_open("/FC/A B", 0, 0), -1);  // a blank: refused before any request
    EXPECT_EQ(rtsys_errno, 22);
    EXPECT_EQ(rtsys_read(-1, nullptr, 1), -1);
    EXPECT_EQ(rtsys_errno, 9);
  }
}

TEST(Syscalls, FopenReadsStorageFilesThroughCStdio) {
  FileSystemFixture fs;
  std::FILE* file = rtsys_fopen("/FC/A.TXT", "r");
  ASSERT_NE(file, nullptr);
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "hello\n");
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "world\n");
  EXPECT_EQ(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(fs.openModes, (std::vector<int32_t>{0}));
  EXPECT_EQ(rtsys_fopen("/FC/NONE", "r"), nullptr);
  // The failed open before this left errno at 2, so the 22 shows that the bad mode string set it
  // anew.
  EXPECT_EQ(rtsys_fopen("/FC/A.TXT", "x"), nullptr);
  EXPECT_EQ(rtsys_errno, 22);
}

}  // namespace
