// Memory files the kernel shares: sealed so that no holder can cut or grow them, read-only
// descriptors that can neither write nor map writable, and the backstop that keeps a process alive
// when a watched mapping is cut short under it anyway.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "host/common/memory_fault.h"
#include "host/common/sealed_memory.h"
#include "host/common/shm_channel.h"
#include "host/common/socket_channel.h"

namespace {

constexpr size_t kPage = 4096;

// errno of a call that failed; 0 when it succeeded.
int ErrorOf(long result) { return result == -1 ? errno : 0; }

TEST(SealedMemory, NoHolderCanCutGrowOrResealIt) {
  struct Case {
    const char* what;
    std::function<int()> make;
    size_t size;
  };
  const Case cases[] = {
      {"a region", [] { return host::MakeSealedMemory("test-region", 3 * kPage); }, 3 * kPage},
      {"a channel's rings", [] { return host::MakeRingsMemory(); }, host::kRingsSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = c.make();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    EXPECT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(c.size));
    EXPECT_EQ(ErrorOf(ftruncate(fd, 0)), EPERM);
    EXPECT_EQ(ErrorOf(ftruncate(fd, static_cast<off_t>(c.size - 1))), EPERM);
    EXPECT_EQ(ErrorOf(ftruncate(fd, static_cast<off_t>(c.size + kPage))), EPERM);
    EXPECT_EQ(ErrorOf(fallocate(fd, 0, 0, static_cast<off_t>(c.size + kPage))), EPERM);
    EXPECT_EQ(ErrorOf(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE)), EPERM);
    // Within its size it is written as before.
    EXPECT_EQ(pwrite(fd, "x", 1, static_cast<off_t>(c.size - 1)), 1);
    close(fd);
  }
}

TEST(SealedMemory, AReadOnlyDescriptorCanNeitherWriteNorMapWritable) {
  const int fd = host::MakeSealedMemory("test-region", 2 * kPage);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "cafe", 4, kPage), 4);
  const int readOnly = host::ReadOnlyDescriptor(fd);
  ASSERT_GE(readOnly, 0);
  EXPECT_NE(readOnly, fd);
  EXPECT_EQ(fcntl(readOnly, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(fcntl(readOnly, F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(ErrorOf(ftruncate(readOnly, 0)), EINVAL);
  EXPECT_EQ(ErrorOf(pwrite(readOnly, "x", 1, 0)), EBADF);
  EXPECT_EQ(mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, readOnly, 0), MAP_FAILED);
  EXPECT_EQ(errno, EACCES);
  void* base = mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, readOnly, 0);
  ASSERT_NE(base, MAP_FAILED);
  EXPECT_EQ(ErrorOf(mprotect(base, 2 * kPage, PROT_READ | PROT_WRITE)), EACCES);
  // It reads what the writer wrote, before and after it was mapped.
  EXPECT_EQ(std::memcmp(static_cast<char*>(base) + kPage, "cafe", 4), 0);
  ASSERT_EQ(pwrite(fd, "beef", 4, 0), 4);
  EXPECT_EQ(std::memcmp(base, "beef", 4), 0);
  munmap(base, 2 * kPage);
  close(readOnly);
  close(fd);
}

// A memory file that is not sealed, mapped shared, as a peer could cut it.
struct Unsealed {
  explicit Unsealed(size_t bytes) : size(bytes) {
    fd = static_cast<int>(memfd_create("test-unsealed", MFD_CLOEXEC));
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    base = static_cast<uint8_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    std::memset(base, 0x5a, size);
  }
  ~Unsealed() {
    munmap(base, size);
    close(fd);
  }
  void Cut() const { EXPECT_EQ(ftruncate(fd, 0), 0); }
  size_t size;
  int fd;
  uint8_t* base;
};

// The handler stays installed for the rest of the test program: nothing else in it faults so.
class SharedMemoryFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host::CatchSharedMemoryFaults()); }
};

TEST_F(SharedMemoryFaults, AWatchedRegionCutShortReadsZerosAndIsToldOnce) {
  Unsealed cut(2 * kPage);
  Unsealed kept(kPage);
  const int a = host::WatchSharedMemory(cut.base, cut.size, host::SharedMemoryKind::kRegion, 41);
  const int b = host::WatchSharedMemory(kept.base, kept.size, host::SharedMemoryKind::kRegion, 42);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  cut.Cut();
  EXPECT_EQ(cut.base[kPage + 7], 0);  // the access that faulted goes on, on zeros
  cut.base[3] = 1;                    // and the mapping is the process's own from then on
  EXPECT_EQ(cut.base[3], 1);
  EXPECT_EQ(cut.base[4], 0);
  EXPECT_TRUE(host::SharedMemoryCut(a));
  EXPECT_FALSE(host::SharedMemoryCut(b));
  EXPECT_EQ(kept.base[0], 0x5a);
  EXPECT_EQ(host::TakeCutRegions(), std::vector<int64_t>{41});
  EXPECT_EQ(host::TakeCutRegions(), std::vector<int64_t>{});
  host::UnwatchSharedMemory(a);
  host::UnwatchSharedMemory(b);
  EXPECT_FALSE(host::SharedMemoryCut(-1));
}

// A SIGBUS on memory nobody watches, or one a process sent, takes the action from before.
TEST_F(SharedMemoryFaults, AnyOtherBusErrorStillEndsTheProcess) {
  // AddressSanitizer's own action reports the signal and exits with 1.
  const auto bySigbus = [](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 1);
  };
  EXPECT_EXIT(
      {
        Unsealed unwatched(kPage);
        unwatched.Cut();
        std::_Exit(unwatched.base[0]);
      },
      bySigbus, "");
  EXPECT_EXIT(
      {
        Unsealed watched(kPage);
        host::WatchSharedMemory(watched.base, watched.size, host::SharedMemoryKind::kRegion, 1);
        kill(getpid(), SIGBUS);
        std::_Exit(0);
      },
      bySigbus, "");
}

// A kernel's end of a channel whose rings are not sealed: the test cuts them as a peer would.
TEST_F(SharedMemoryFaults, RingsCutShortBreakTheChannelWithWhy) {
  for (const bool afterAPacket : {false, true}) {
    SCOPED_TRACE(afterAPacket ? "after a packet" : "before any packet");
    int fds[2];
    ASSERT_TRUE(host::MakeSocketPair(fds));
    const int rings = static_cast<int>(memfd_create("test-rings", MFD_CLOEXEC));
    ASSERT_EQ(ftruncate(rings, static_cast<off_t>(host::kRingsSize)), 0);
    const int cutter = dup(rings);
    auto kernel = host::MapShmChannel(std::make_unique<host::SocketChannel>(fds[0]), rings, true);
    auto object =
        host::MapShmChannel(std::make_unique<host::SocketChannel>(fds[1]), dup(cutter), false);
    ASSERT_TRUE(kernel && object);
    char byte = 0;
    if (afterAPacket) {
      ASSERT_TRUE(object->Send("x", 1, nullptr, 0));
      ASSERT_EQ(kernel->Receive(&byte, 1, nullptr), 1);
    }
    ASSERT_EQ(ftruncate(cutter, 0), 0);
    EXPECT_TRUE(kernel->WaitForPacket(0));
    EXPECT_EQ(kernel->Receive(&byte, 1, nullptr), 0);
    EXPECT_TRUE(kernel->PeerGone());
    EXPECT_EQ(kernel->Fault(), "its rings' memory file was cut short");
    object.reset();  // its own mapping was cut too; the test never touches it again
    kernel.reset();
    close(cutter);
  }
}

}  // namespace
