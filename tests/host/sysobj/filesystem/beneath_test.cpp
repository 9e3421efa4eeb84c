#include "host/sysobj/filesystem/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using host::sysobj::filesystem::Descriptor;
using host::sysobj::filesystem::OpenBeneath;
using host::sysobj::filesystem::Resolver;

// A folder with a file, a subfolder, and links that lead out of it, into it, and nowhere.
class BeneathTest : public ::testing::TestWithParam<Resolver> {
 protected:
  BeneathTest() {
    char pattern[] = "/tmp/qbx-beneath-XXXXXX";
    top = mkdtemp(pattern);
    const std::string in = top + "/in";
    mkdir(in.c_str(), 0755);
    mkdir((in + "/sub").c_str(), 0755);
    std::ofstream(in + "/sub/file") << "inside";
    std::ofstream(top + "/outside") << "outside";
    symlink(top.c_str(), (in + "/up").c_str());
    symlink((in + "/sub").c_str(), (in + "/same").c_str());
    symlink("sub/file", (in + "/relative").c_str());
    symlink("none", (in + "/dangling").c_str());
    folder = Descriptor(open(in.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  ~BeneathTest() override { std::system(("rm -rf " + top).c_str()); }

  // errno of a failed open, 0 when it opened (the descriptor is closed).
  int ErrorOf(const char* path, int flags) {
    Descriptor fd(OpenBeneath(folder.Get(), path, flags, 0644, GetParam()));
    return fd.Valid() ? 0 : errno;
  }

  std::string top;
  Descriptor folder;
};

// Every link is refused wherever it stands, whether it leads out, back in, or nowhere; so is
// "..". The walk gives the same answers as the Linux kernel's resolution.
TEST_P(BeneathTest, LinksAndParentsAreRefusedWhereverTheyStand) {
  struct Case {
    const char* path;
    int flags;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"sub/file", O_RDONLY, 0},
      {"sub//./file", O_RDONLY, 0},
      {"", O_PATH | O_DIRECTORY, 0},
      {".", O_RDONLY | O_DIRECTORY, 0},
      {"sub", O_PATH | O_DIRECTORY, 0},
      {"up/outside", O_RDONLY, ELOOP},
      {"up", O_PATH, ELOOP},
      {"up", O_RDONLY | O_DIRECTORY, ELOOP},
      {"same/file", O_RDONLY, ELOOP},
      {"same", O_PATH | O_DIRECTORY, ELOOP},
      {"relative", O_RDONLY, ELOOP},
      {"dangling", O_WRONLY | O_CREAT, ELOOP},
      {"..", O_PATH, ENOENT},
      {"sub/../sub/file", O_RDONLY, ENOENT},
      {"../in/sub/file", O_RDONLY, ENOENT},
      {"none/file", O_RDONLY, ENOENT},
      {"sub/file/more", O_RDONLY, ENOTDIR},
      {"sub/file", O_RDONLY | O_DIRECTORY, ENOTDIR},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf(c.path, c.flags), c.error);
  }
  // Nothing was made outside, nor through the dangling link.
  EXPECT_EQ(access((top + "/none").c_str(), F_OK), -1);
  EXPECT_EQ(access((top + "/in/none").c_str(), F_OK), -1);
}

TEST_P(BeneathTest, AFileIsMadeBeneathWithItsModeAndClosedOnExec) {
  const mode_t mask = umask(022);
  Descriptor fd(
      OpenBeneath(folder.Get(), "sub/new", O_WRONLY | O_CREAT | O_EXCL, 0640, GetParam()));
  umask(mask);
  ASSERT_TRUE(fd.Valid()) << errno;
  EXPECT_EQ(fcntl(fd.Get(), F_GETFD), FD_CLOEXEC);
  struct stat info {};
  ASSERT_EQ(stat((top + "/in/sub/new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, BeneathTest,
                         ::testing::Values(Resolver::kKernel, Resolver::kWalk),
                         [](const auto& info) {
                           return info.param == Resolver::kKernel ? "Kernel" : "Walk";
                         });

}  // namespace
