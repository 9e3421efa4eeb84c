// The file system client and the file system manager's request handling together: every client
// request crosses the fake kernel as bytes into the manager's handler and back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services/ofs/ofs.h"
#include "tests/host/sysobj/filesystem/fsm_rig.h"
#include "tests/support/fake_kernel.h"

namespace {

// Serves a temporary directory of the host as the medium: a client path under /FC resolves below
// root, so /FC/VELOR/BASEPOS.CFG is root/VELOR/BASEPOS.CFG. Members are built in the order they
// stand: fsm takes the kernel, and root refers into fsm, so neither may move ahead of what it
// uses.
class OfsRoundTripTest : public ::testing::Test {
 protected:
  OfsRoundTripTest() {
    // The directory has to exist first, since a file stream creates files but no directories. The
    // stream is a temporary, so the file is flushed and closed by the end of its statement, before
    // a test reads it.
    mkdir((root + "/VELOR").c_str(), 0755);
    std::ofstream(root + "/VELOR/BASEPOS.CFG") << "oNeutral 0\n";
  }

  qbxtest::FakeKernel kernel;
  fsmtest::FsmRig fsm{kernel, "/tmp/qbx-ofs-XXXXXX"};
  const std::string& root = fsm.root;
  OFSProxy ofs;
};

TEST_F(OfsRoundTripTest, FilesOnTheMedium) {
  int d = ofs.open("/FC/VELOR/BASEPOS.CFG", ofs::kRead);
  ASSERT_GE(d, 0) << ofs.LastErrNo();
  // Zero-filled, so the 11 bytes read are followed by a terminator for the string comparison.
  char text[64] = {};
  EXPECT_EQ(ofs.read(d, text, sizeof text), 11);
  EXPECT_STREQ(text, "oNeutral 0\n");
  EXPECT_EQ(ofs.close(d), 0);

  // A single request for 0x4001 bytes is refused, so 40000 bytes need at least three chunks. The
  // pattern's period of 251 does not divide 0x4000: byte 16384 is 69, not 0, so a chunk repeated
  // or misplaced would show.
  std::vector<uint8_t> big(40000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  d = ofs.open("/FC/BIG.BIN", ofs::kReadWrite | ofs::kCreate);
  ASSERT_GE(d, 0);
  EXPECT_EQ(ofs.write(d, big.data(), 40000), 40000);
  EXPECT_EQ(ofs.lseek(d, 0, 0), 0);
  // Asks for 10000 bytes more than the file holds; the count returned is what was there.
  std::vector<uint8_t> back(50000, 0);
  EXPECT_EQ(ofs.read(d, back.data(), 50000), 40000);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), back.begin()));
  EXPECT_EQ(ofs.close(d), 0);

  struct OFS::stat st {};
  EXPECT_EQ(ofs.stat("/FC/BIG.BIN", &st), 0);
  EXPECT_EQ(st.size, 40000u);
  EXPECT_EQ(st.isDir, 0);
  EXPECT_EQ(ofs.rename("/FC/BIG.BIN", "/FC/VELOR/B.BIN"), 0);
  EXPECT_EQ(ofs.mkdir("/FC/VELOR/MW"), 0);

  OFS::DIR* dir = ofs.opendir("/FC/VELOR");
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (OFS::dirent* e = ofs.readdir(dir)) names.push_back(e->name);
  EXPECT_EQ(ofs.closedir(dir), 0);
  // Sorted by byte value: the dot in B.BIN comes before the A of BASEPOS.CFG. BIG.BIN shows up
  // here under its new name and directory.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B.BIN", "BASEPOS.CFG", "MW"}));

  EXPECT_EQ(ofs.unlink("/FC/VELOR/B.BIN"), 0);
  EXPECT_EQ(ofs.unlink("/FC/VELOR/B.BIN"), -1);
  EXPECT_EQ(ofs.LastErrNo(), 16);
  EXPECT_EQ(ofs.rmdir("/FC/VELOR/MW"), 0);
}

TEST_F(OfsRoundTripTest, TheManagerRefusesWhatLeavesItsRoot) {
  // The probe exists, so a manager that followed the two dots would return a descriptor and fail
  // the test.
  std::ofstream(root + "/../qbx-outside-probe") << "x";
  EXPECT_EQ(ofs.open("/FC/../qbx-outside-probe", ofs::kRead), -1);
  EXPECT_EQ(ofs.LastErrNo(), 16);
  // The first two dots only undo VELOR; the second pair climbs above /FC.
  EXPECT_EQ(ofs.open("/FC/VELOR/../../tmp/x", ofs::kWrite | ofs::kCreate), -1);
  EXPECT_EQ(ofs.LastErrNo(), 16);
  std::remove((root + "/../qbx-outside-probe").c_str());
}

TEST_F(OfsRoundTripTest, MalformedRequestsAreRefused) {
  const uint8_t shortOpen[10] = {};
  EXPECT_TRUE(fsm.handler->Handle(ofs::kSelectorOpen, 5, shortOpen, sizeof shortOpen).empty());
  // A read before any open has no transfer region.
  ofs::TransferRequest read{0, 0, 16};
  auto reply =
      fsm.handler->Handle(ofs::kSelectorRead, 5, reinterpret_cast<uint8_t*>(&read), sizeof read);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(reply[0], 27);
  // A chunk longer than the client's region is refused.
  ASSERT_GE(ofs.open("/FC/VELOR/BASEPOS.CFG", ofs::kRead), 0);
  // One byte more than 0x4000, sent as kernel.self, which has just opened a file, so that the
  // refusal is for the length and not for a missing region.
  read.length = 0x4001;
  reply = fsm.handler->Handle(ofs::kSelectorRead, kernel.self, reinterpret_cast<uint8_t*>(&read),
                              sizeof read);
  EXPECT_EQ(reply[0], 9);
  // An unterminated name.
  ofs::NameRequest name;
  std::memset(name.name, 'A', sizeof name.name);
  reply = fsm.handler->Handle(ofs::kSelectorMkdir, kernel.self, reinterpret_cast<uint8_t*>(&name),
                              sizeof name);
  // Status 15 as a 32-bit little-endian number.
  EXPECT_EQ(reply, (std::vector<uint8_t>{15, 0, 0, 0}));
}

// Every selector takes the record of its own operation and answers that operation's reply: one
// byte short, no reply; whole, but filled with 'A' (names without their terminator, a descriptor
// never opened), the operation's refusal from a client that named no region.
TEST_F(OfsRoundTripTest, EachSelectorTakesItsRecordAndGivesItsReply) {
  struct Case {
    int32_t selector;
    size_t request;
    size_t reply;
    // Offset of the status in the reply: 4 for opendir, 0 for the others.
    size_t statusAt;
    int32_t status;
  };
  const Case cases[] = {
      {ofs::kSelectorOpen, sizeof(ofs::OpenRequest), 8, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorClose, sizeof(ofs::DescriptorRequest), 4, 0, OFS::ofsBADF},
      {ofs::kSelectorRead, sizeof(ofs::TransferRequest), 8, 0, OFS::ofsSHAREDMEMORYFAIL},
      {ofs::kSelectorWrite, sizeof(ofs::TransferRequest), 8, 0, OFS::ofsSHAREDMEMORYFAIL},
      {ofs::kSelectorStat, sizeof(ofs::NameRequest), 16, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorLseek, sizeof(ofs::LseekRequest), 8, 0, OFS::ofsBADF},
      {ofs::kSelectorOpendir, sizeof(ofs::OpendirRequest), 16, 4, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorMkdir, sizeof(ofs::NameRequest), 4, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorRename, sizeof(ofs::RenameRequest), 4, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorRemove, sizeof(ofs::RemoveRequest), 4, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorUnusedSize, sizeof(ofs::NameRequest), 8, 0, OFS::ofsNAMETOOLONG},
      {ofs::kSelectorFcntl, sizeof(ofs::FcntlRecord), 256, 0, OFS::ofsNOTSUPPORTEDAPI},
  };
  constexpr OID kStranger = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    // A 32-bit descriptor filled with 'A' reads 0x41414141.
    const std::vector<uint8_t> record(c.request, 'A');
    // The buffer still holds the whole record; the handler has to judge by the length it is given.
    EXPECT_TRUE(fsm.handler->Handle(c.selector, kStranger, record.data(), c.request - 1).empty());
    auto reply = fsm.handler->Handle(c.selector, kStranger, record.data(), record.size());
    ASSERT_EQ(reply.size(), c.reply);
    int32_t status = 0;
    std::memcpy(&status, reply.data() + c.statusAt, sizeof status);
    EXPECT_EQ(status, c.status);
  }
  const std::vector<uint8_t> big(512, 0);
  for (int32_t selector : {0, 13, -1, 100}) {
    EXPECT_TRUE(fsm.handler->Handle(selector, kStranger, big.data(), big.size()).empty());
  }
}

TEST_F(OfsRoundTripTest, ARenameNeedsBothNamesTerminated) {
  for (bool oldUnterminated : {true, false}) {
    SCOPED_TRACE(oldUnterminated ? "old name" : "new name");
    ofs::RenameRequest r{};
    std::strcpy(r.oldName, "/FC/VELOR/BASEPOS.CFG");
    std::strcpy(r.newName, "/FC/VELOR/B.CFG");
    // Overwrites the whole field, terminator included, after the copies above; the other name
    // stays valid, so the refusal is due to this one.
    std::memset(oldUnterminated ? r.oldName : r.newName, 'A', ofs::kNameSize);
    auto reply = fsm.handler->Handle(ofs::kSelectorRename, kernel.self,
                                     reinterpret_cast<const uint8_t*>(&r), sizeof r);
    EXPECT_EQ(reply, (std::vector<uint8_t>{15, 0, 0, 0}));
    struct stat info {};
    EXPECT_EQ(::stat((root + "/VELOR/BASEPOS.CFG").c_str(), &info), 0);  // left where it was
  }
}

}  // namespace
