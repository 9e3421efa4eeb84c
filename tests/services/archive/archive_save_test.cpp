// ODataArchive::Save through the file system client and the file system manager's request
// handling: every request crosses the fake kernel as bytes and lands in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "services/archive/data_archive.h"
#include "services/ofs/ofs.h"
#include "tests/host/sysobj/filesystem/fsm_rig.h"
#include "tests/services/archive/archive_builder.h"
#include "tests/support/fake_kernel.h"

namespace {

using archivetest::BuildArchive;
using archivetest::IdOf;

class ArchiveSave : public ::testing::Test {
 protected:
  ArchiveSave() {
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                           size_t replySize) { return Answer(target, req, reply, replySize); };
  }
  ~ArchiveSave() override {
    (void)OFS::FileSystem()->initializeFileSystem(0);  // the next case starts with a fresh client
  }

  // The medium as the test sets it: an open it refuses, a write it takes one byte short of.
  OStatus Answer(OServiceEntry target, std::vector<uint8_t> req, void* reply, size_t replySize) {
    int32_t operation = target.selector;
    operations.push_back(operation);
    if (operation == ofs::kSelectorOpen && ++opens == failOpen) {
      ofs::OpenReply refused{OFS::ofsNOSPC, -1};
      std::memcpy(reply, &refused, sizeof refused);
      return 0;
    }
    if (operation == ofs::kSelectorWrite && shortWrite) {
      ofs::TransferRequest write;
      std::memcpy(&write, req.data(), sizeof write);
      write.length -= 1;  // the medium takes one byte less than asked
      std::memcpy(req.data(), &write, sizeof write);
    }
    return fsm.Handle(operation, req, reply, replySize);
  }

  std::string Contents(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) {
    struct ::stat st;
    return ::stat((root + "/" + name).c_str(), &st) == 0;
  }

  qbxtest::FakeKernel kernel;
  fsmtest::FsmRig fsm{kernel, "/tmp/qbx-archive-XXXXXX"};
  const std::string& root = fsm.root;
  std::vector<int32_t> operations;
  int opens = 0;
  int failOpen = 0;  // the open that the medium refuses, counted from 1
  bool shortWrite = false;
  std::vector<uint8_t> block = BuildArchive(
      {{"WAVE", "BARK", std::vector<uint8_t>(20000, 0x5A)}, {"LED", "EYES", {1, 2, 3}}});
  std::string bytes{block.begin(), block.end()};
};

TEST_F(ArchiveSave, ANewFileGetsEveryByteAndNoBackup) {
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/A.ODA"), 0);
  EXPECT_EQ(Contents("A.ODA"), bytes);
  EXPECT_FALSE(Exists("A.OD~"));
  EXPECT_EQ(operations, (std::vector<int32_t>{ofs::kSelectorOpen, ofs::kSelectorWrite,
                                              ofs::kSelectorWrite, ofs::kSelectorClose}));
}

TEST_F(ArchiveSave, AnExistingFileIsReplacedAndItsBackupRemoved) {
  std::ofstream(root + "/A.ODA") << "old archive";
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/A.ODA"), 0);
  EXPECT_EQ(Contents("A.ODA"), bytes);
  EXPECT_FALSE(Exists("A.OD~"));
  EXPECT_EQ(operations.front(), ofs::kSelectorOpen);
  EXPECT_EQ(operations[1], ofs::kSelectorRename);
  EXPECT_EQ(operations.back(), ofs::kSelectorRemove);
}

TEST_F(ArchiveSave, AShortWriteRestoresTheOldFile) {
  std::ofstream(root + "/A.ODA") << "old archive";
  shortWrite = true;
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/A.ODA"), 2);
  EXPECT_EQ(Contents("A.ODA"), "old archive");
  EXPECT_FALSE(Exists("A.OD~"));
}

TEST_F(ArchiveSave, AShortWriteToANewFileLeavesNoPartialArchive) {
  shortWrite = true;
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/A.ODA"), 2);
  EXPECT_FALSE(Exists("A.ODA"));
  EXPECT_FALSE(Exists("A.OD~"));
}

TEST_F(ArchiveSave, WhenTheFileCannotBeMadeTheOldOneStaysWhereItWas) {
  std::ofstream(root + "/A.ODA") << "old archive";
  failOpen = 2;  // the open after the backup was made
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/A.ODA"), 2);
  EXPECT_EQ(Contents("A.ODA"), "old archive");
  EXPECT_FALSE(Exists("A.OD~"));

  // A directory that does not exist: no backup, nothing written.
  EXPECT_EQ(ODataArchive::Save(IdOf(block), "/FC/NODIR/A.ODA"), 2);
  EXPECT_FALSE(Exists("NODIR"));
  EXPECT_EQ(ODataArchive::Save(IdOf(block), nullptr), 2);
}

}  // namespace
