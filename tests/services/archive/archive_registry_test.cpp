// The archive id registries: the registry itself, and New, Delete and GetMemoryRegionID on the
// two process-wide ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/archive/data_archive.h"
#include "tests/support/fake_kernel.h"

namespace {

TEST(ODataArchiveIDRegistry, KeepsAtMost32PairsInItsOwnRegion) {
  qbxtest::FakeKernel kernel;
  {
    ODataArchiveIDRegistry registry;
    EXPECT_EQ(kernel.newRegionSizes, (std::vector<size_t>{sizeof(ODataArchiveIDRegistry::List)}));
    EXPECT_EQ(registry.GetSize(), 0);
    for (unsigned long id = 1; id <= 32; ++id)
      EXPECT_EQ(registry.Register(id * 0x1000, 100 + id), 0);
    EXPECT_EQ(registry.Register(0x99000, 7), 2);
    EXPECT_EQ(registry.GetSize(), 32);
    EXPECT_EQ(registry.Find(0x99000), 0u);

    EXPECT_EQ(registry.Unregister(0x5000), 0);
    EXPECT_EQ(registry.Unregister(0x5000), 6);
    EXPECT_EQ(registry.Find(0x5000), 0u);
    EXPECT_EQ(registry.Find(0x6000), 106u);
    EXPECT_EQ(registry.Register(0x6000, 7), 0);  // a second pair for the same id
    EXPECT_EQ(registry.Find(0x6000), 106u);
    EXPECT_EQ(registry.Unregister(0x6000), 0);
    EXPECT_EQ(registry.Find(0x6000), 7u);
    EXPECT_EQ(registry.GetSize(), 31);
  }
  EXPECT_EQ(kernel.log.back(), "DeleteRegion");
  EXPECT_EQ(kernel.console, "");
}

TEST(ODataArchiveIDRegistry, ARegionThatCannotBeReturnedIsLogged) {
  qbxtest::FakeKernel kernel;
  kernel.deleteRegionStatus = 3;
  { ODataArchiveIDRegistry registry; }
  EXPECT_EQ(kernel.console,
            "[oid:00000064,prio:1] ODataArchiveIDRegistry::~ODataArchiveIDRegistry() : "
            "DeleteRegion() error 3\n");
}

TEST(ODataArchiveIDRegistry, WithoutARegionEveryOperationSaysSo) {
  qbxtest::FakeKernel kernel;
  kernel.newRegionStatus = 7;
  ODataArchiveIDRegistry registry;
  EXPECT_EQ(kernel.console,
            "[oid:00000064,prio:1] ODataArchiveIDRegistry::ODataArchiveIDRegistry() : "
            "NewRegion() error 7\n");
  EXPECT_EQ(registry.Register(0x1000, 1), 2);
  EXPECT_EQ(registry.Unregister(0x1000), 2);
  EXPECT_EQ(registry.Find(0x1000), 0u);
  EXPECT_EQ(registry.GetSize(), -1);
}

// The process-wide registries outlive each test: every case leaves them as it found them.
class ArchiveRegistries : public ::testing::Test {
 protected:
  qbxtest::FakeKernel kernel;  // first: the registries take their regions on first use
  ODataArchiveIDRegistry& owned = ODataArchive::ODataArchiveIDRegigryInstance();
  ODataArchiveIDRegistry& registered = ODataArchive::ODataArchiveIDRegigryInstance2();
  uint8_t archives[40] = {};
};

TEST_F(ArchiveRegistries, NewTakes32ArchivesAndDeleteLetsThemGo) {
  ASSERT_EQ(registered.GetSize(), 0);
  std::vector<ODataArchiveID> ids;
  for (int i = 0; i < 32; ++i) {
    ODataArchiveID id = 0;
    EXPECT_EQ(ODataArchive::New(200 + i, &archives[i], &id), 0);
    EXPECT_EQ(id, reinterpret_cast<ODataArchiveID>(&archives[i]));
    ids.push_back(id);
  }
  ODataArchiveID id = 0;
  EXPECT_EQ(ODataArchive::New(300, &archives[32], &id), 4109);
  EXPECT_EQ(registered.GetSize(), 32);
  EXPECT_EQ(ODataArchive::GetMemoryRegionID(reinterpret_cast<ODataArchiveID>(&archives[32])), 0);
  EXPECT_EQ(ODataArchive::GetMemoryRegionID(ids[5]), 205);

  // Deleting an archive registered with New leaves its region alone.
  EXPECT_EQ(ODataArchive::Delete(ids[5]), 0);
  EXPECT_EQ(ODataArchive::Delete(ids[5]), 4);
  EXPECT_EQ(ODataArchive::GetMemoryRegionID(ids[5]), 0);
  EXPECT_TRUE(kernel.deleted.empty());
  EXPECT_EQ(ODataArchive::New(301, &archives[33], &id), 0);

  ids[5] = id;
  for (ODataArchiveID each : ids) EXPECT_EQ(ODataArchive::Delete(each), 0);
  EXPECT_EQ(registered.GetSize(), 0);
  EXPECT_TRUE(kernel.deleted.empty());
}

TEST_F(ArchiveRegistries, AnArchiveThatOwnsItsRegionTakesItAlongOnDelete) {
  MemoryRegionID region = kernel.MakeForeignRegion(256);
  ODataArchiveID id = reinterpret_cast<ODataArchiveID>(kernel.RegionBase(region));
  ASSERT_EQ(owned.Register(id, static_cast<unsigned int>(region)), 0);
  ODataArchiveID alsoNew = 0;
  ASSERT_EQ(ODataArchive::New(77, kernel.RegionBase(region), &alsoNew), 0);
  EXPECT_EQ(ODataArchive::GetMemoryRegionID(id), region);  // the owned registry answers first

  EXPECT_EQ(ODataArchive::Delete(id), 0);
  EXPECT_EQ(kernel.deleted, (std::vector<MemoryRegionID>{region}));
  EXPECT_EQ(ODataArchive::GetMemoryRegionID(id), 77);
  EXPECT_EQ(ODataArchive::Delete(id), 0);  // now from the second registry, no region touched
  EXPECT_EQ(kernel.deleted.size(), 1u);
  EXPECT_EQ(ODataArchive::Delete(id), 4);

  // A region the kernel will not delete: the archive is unregistered all the same, and 4.
  ASSERT_EQ(owned.Register(0x4000, 999), 0);
  EXPECT_EQ(ODataArchive::Delete(0x4000), 4);
  EXPECT_EQ(owned.GetSize(), 0);
}

}  // namespace
