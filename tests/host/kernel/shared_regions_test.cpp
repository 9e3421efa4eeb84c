#include "host/kernel/shared_regions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "host/common/wire.h"

namespace {

using host::kernel::SharedRegions;

TEST(SharedRegions, IdsAreNonZeroAndNeverReused) {
  SharedRegions regions;
  MemoryRegionID a = 0, b = 0, c = 0;
  int fd = -1;
  ASSERT_EQ(regions.Create(1, 4096, 2, &a, &fd), 0);
  ASSERT_EQ(regions.Delete(1, a), 0);
  ASSERT_EQ(regions.Create(1, 4096, 2, &b, &fd), 0);
  ASSERT_EQ(regions.Create(2, 100, 1, &c, &fd), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  uint64_t size = 0;
  EXPECT_EQ(regions.Attach(1, a, 1, &fd, &size), host::wire::kNoRegion);
}

// Ids end at the largest MemoryRegionID: past it every new region is refused, a deleted region's id
// included, rather than an id wrapping to 0, going negative or being given twice.
TEST(SharedRegions, PastTheLastIdNewRegionsAreRefused) {
  SharedRegions regions(INT32_MAX - 1);
  MemoryRegionID a = 0, b = 0, c = 0;
  int fd = -1;
  ASSERT_EQ(regions.Create(1, 4096, 2, &a, &fd), 0);
  ASSERT_EQ(regions.Create(1, 4096, 2, &b, &fd), 0);
  EXPECT_EQ(a, INT32_MAX - 1);
  EXPECT_EQ(b, INT32_MAX);
  EXPECT_EQ(regions.Create(1, 4096, 2, &c, &fd), host::wire::kOverLimit);
  ASSERT_EQ(regions.Delete(1, a), 0);
  EXPECT_EQ(regions.Create(2, 4096, 2, &c, &fd), host::wire::kOverLimit);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(regions.LiveCount(), 1u);
}

TEST(SharedRegions, AttachFollowsTheOwnersPermission) {
  SharedRegions regions;
  MemoryRegionID id = 0;
  int fd = -1;
  ASSERT_EQ(regions.Create(1, 8192, 2, &id, &fd), 0);
  uint64_t size = 0;
  int attached = -1;
  EXPECT_EQ(regions.Attach(1, id, 2, &attached, &size), 0);  // the owner always may
  EXPECT_EQ(size, 8192u);
  EXPECT_EQ(regions.Attach(2, id, 1, &attached, &size), host::wire::kNoPermission);
  EXPECT_EQ(regions.Allow(2, id, 1, 0, 0), host::wire::kNoPermission);  // only the owner allows
  EXPECT_EQ(regions.Allow(1, id, 0, 3, 0), 0);                          // one object
  EXPECT_EQ(regions.Attach(3, id, 1, &attached, &size), 0);
  EXPECT_EQ(regions.Attach(2, id, 1, &attached, &size), host::wire::kNoPermission);
  EXPECT_EQ(regions.Allow(1, id, 1, 0, 0), 0);  // any object
  EXPECT_EQ(regions.Attach(2, id, 1, &attached, &size), 0);
  EXPECT_EQ(regions.Delete(2, id), host::wire::kNoPermission);
  EXPECT_EQ(regions.LiveCount(), 1u);
}

// A new region is sealed; each attach gets a descriptor of its own, which cannot write with flag 1.
TEST(SharedRegions, RegionsAreSealedAndAReadOnlyAttachCannotWrite) {
  SharedRegions regions;
  MemoryRegionID id = 0;
  int made = -1;
  ASSERT_EQ(regions.Create(1, 8192, 2, &id, &made), 0);
  EXPECT_EQ(fcntl(made, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  EXPECT_EQ(fcntl(made, F_GETFL) & O_ACCMODE, O_RDWR);
  ASSERT_EQ(regions.Allow(1, id, 1, 0, 0), 0);
  struct Case {
    OID caller;
    uint32_t flags;
    int access;
  };
  const Case cases[] = {{2, 1, O_RDONLY}, {2, 2, O_RDWR}, {1, 1, O_RDONLY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "object " << c.caller << " flags " << c.flags);
    int fd = -1;
    uint64_t size = 0;
    ASSERT_EQ(regions.Attach(c.caller, id, c.flags, &fd, &size), 0);
    EXPECT_NE(fd, made);  // the caller's own, to close once passed
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, c.access);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    EXPECT_EQ(size, 8192u);
    EXPECT_EQ(ftruncate(fd, 0), -1);
    close(fd);
  }
  EXPECT_EQ(fcntl(made, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);  // still open
}

TEST(SharedRegions, RefusesBadArguments) {
  SharedRegions regions;
  MemoryRegionID id = 0;
  int fd = -1;
  uint64_t size = 0;
  EXPECT_EQ(regions.Create(1, 0, 2, &id, &fd), host::wire::kTooLarge);
  EXPECT_EQ(regions.Create(1, SharedRegions::kMaxSize + 1, 2, &id, &fd), host::wire::kTooLarge);
  EXPECT_EQ(regions.Create(1, 64, 3, &id, &fd), host::wire::kBadRequest);
  ASSERT_EQ(regions.Create(1, 64, 2, &id, &fd), 0);
  EXPECT_EQ(regions.Attach(1, id, 0, &fd, &size), host::wire::kBadRequest);
  EXPECT_EQ(regions.Allow(1, id, 2, 0, 0), host::wire::kBadRequest);
  EXPECT_EQ(regions.Allow(1, 99, 1, 0, 0), host::wire::kNoRegion);
  EXPECT_EQ(regions.Delete(1, 0), host::wire::kNoRegion);
}

// With no descriptor left a region is refused with its own status, not as too large, and the next
// one is made as soon as a descriptor is free again.
TEST(SharedRegions, NoDescriptorLeftIsItsOwnStatus) {
  SharedRegions regions;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free descriptor
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit none{static_cast<rlim_t>(lowest), saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  MemoryRegionID id = 0;
  int fd = -1;
  const int32_t refused = regions.Create(1, 4096, 2, &id, &fd);
  const int error = regions.lastError();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(refused, host::wire::kNoDescriptors);
  EXPECT_EQ(error, EMFILE);
  EXPECT_EQ(regions.LiveCount(), 0u);
  ASSERT_EQ(regions.Create(1, 4096, 2, &id, &fd), 0);
  EXPECT_EQ(id, 1);  // the refused one took no id
}

}  // namespace
