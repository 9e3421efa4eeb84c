/*
 * Runs OFSProxy against a scripted file system manager, so that its requests, chunking and error
 * numbers can be checked without a real one. A request from the proxy goes through the fake kernel
 * to Answer, which notes the selector, decodes the request and moves file data through the memory
 * region whose id came with the last open or opendir. The tests then compare what the proxy
 * returned with what Answer recorded. Reads and writes need an open first, since that is how
 * Answer learns the region.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "services/ofs/ofs.h"
#include "tests/support/fake_kernel.h"

namespace {

constexpr OID kFsm = 73;

// A file system manager with one open file, answering through the fake kernel.
class OfsProxyTest : public ::testing::Test {
 protected:
  OfsProxyTest() {
    kernel.names["FileSystemManager"] = {kFsm, 0};
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                           size_t size) { return Answer(target, req, reply, size); };
  }

  // Status and counts travel in the reply words, file data and directory records in the region.
  // The selector is recorded before the request is decoded, so a test can count requests whatever
  // their outcome.
  OStatus Answer(OServiceEntry target, const std::vector<uint8_t>& req, void* reply, size_t) {
    EXPECT_EQ(target.oid, kFsm);
    selectors.push_back(target.selector);
    auto* w = static_cast<int32_t*>(reply);
    // Looked up with the id from an earlier request, which suits read and write. Opendir brings a
    // new id and therefore looks up its region again below.
    uint8_t* region = static_cast<uint8_t*>(kernel.RegionBase(memID));
    switch (target.selector) {
      case ofs::kSelectorOpen: {
        ofs::OpenRequest r;
        std::memcpy(&r, req.data(), sizeof r);
        memID = r.memID;
        names.push_back(r.name);
        w[0] = 0;
        w[1] = 0;
        return 0;
      }
      case ofs::kSelectorRead: {
        ofs::TransferRequest r;
        std::memcpy(&r, req.data(), sizeof r);
        lengths.push_back(r.length);
        // The count stops at the end of the file: with 20000 bytes and position 16384, a request
        // for 16384 gets 3616.
        uint32_t n = std::min<uint32_t>(r.length, static_cast<uint32_t>(file.size() - position));
        // Only the reported count is false; the copy below stays within the bytes the file still
        // has.
        if (lie) n = r.length + 1;
        std::memcpy(region, file.data() + position, std::min<size_t>(n, file.size() - position));
        position += std::min<size_t>(n, file.size() - position);
        w[0] = 0;
        w[1] = static_cast<int32_t>(n);
        return 0;
      }
      case ofs::kSelectorWrite: {
        ofs::TransferRequest r;
        std::memcpy(&r, req.data(), sizeof r);
        lengths.push_back(r.length);
        written.insert(written.end(), region, region + r.length);
        w[0] = 0;
        w[1] = static_cast<int32_t>(r.length);
        return 0;
      }
      case ofs::kSelectorOpendir: {
        ofs::OpendirRequest r;
        std::memcpy(&r, req.data(), sizeof r);
        memID = r.memID;
        // An empty vector's data() may be null, which memcpy must not be given.
        if (!listing.empty()) {
          std::memcpy(kernel.RegionBase(memID), listing.data(),
                      listing.size() * sizeof(OFS::dirent));
        }
        w[1] = 0;
        // A dirCount of 0 or more replaces the true number of records, so a test can claim entries
        // that were not delivered.
        w[2] = dirCount >= 0 ? dirCount : static_cast<int32_t>(listing.size());
        return 0;
      }
      // Close, stat, lseek and the rest succeed as kernel calls, with the reply left as it came
      // in.
      default: return 0;
    }
  }

  qbxtest::FakeKernel kernel;
  OFSProxy proxy;
  MemoryRegionID memID = 0;
  std::vector<int32_t> selectors;
  std::vector<std::string> names;
  std::vector<uint32_t> lengths;
  std::vector<uint8_t> file;
  std::vector<uint8_t> written;
  // Grows with each read and is not moved by open or lseek, so a test reads the file once from its
  // start.
  size_t position = 0;
  // Makes read replies claim one byte more than was requested.
  bool lie = false;
  std::vector<OFS::dirent> listing;
  // -1 means that opendir reports the real size of listing.
  int32_t dirCount = -1;
};

TEST_F(OfsProxyTest, NameChecksComeInOrder) {
  struct Case {
    std::string name;
    int result;
    int32_t error;
    size_t requests;
  };
  // The prefix "/FC/" adds 4 characters, so 123 letters make the longest accepted name and 124
  // make 128, which gives error 15. Both refusals leave the request count at 0.
  const Case cases[] = {
      {"/FC/A B", -1, 3, 0},
      {"/FC/" + std::string(123, 'A'), 0, 0, 1},  // 127 characters
      {"/FC/" + std::string(124, 'A'), -1, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    selectors.clear();
    EXPECT_EQ(proxy.open(c.name.c_str(), ofs::kRead), c.result);
    EXPECT_EQ(proxy.LastErrNo(), c.error);
    EXPECT_EQ(selectors.size(), c.requests);
  }
  EXPECT_EQ(proxy.open(nullptr, 0), -1);
  EXPECT_EQ(proxy.LastErrNo(), 16);
  EXPECT_EQ(proxy.stat("/FC/A", nullptr), -1);
  EXPECT_EQ(proxy.LastErrNo(), 9);
  // The first name is valid here, so error 3 comes from the check of the second one.
  EXPECT_EQ(proxy.rename("/FC/A", "/FC/B C"), -1);
  EXPECT_EQ(proxy.LastErrNo(), 3);
}

// Each operation is one request to the file system manager's entry of the protocol table: open 1,
// close 2, read 3, write 4, stat 5, lseek 6, opendir 7, mkdir 8, rename 9, unlink and rmdir 10,
// unusedsize 11, fcntl 12.
TEST_F(OfsProxyTest, EachOperationCallsTheSelectorOfItsProtocolTableRow) {
  // The file must hold at least the 4 bytes the read row asks for, or the count would fall short.
  file.assign(8, 'x');
  uint8_t bytes[256] = {};
  struct OFS::stat st {};
  const struct {
    const char* name;
    std::function<bool()> run;  // true when the operation succeeded
    int32_t selector;
  } cases[] = {
      {"open", [&] { return proxy.open("/FC/A", ofs::kReadWrite) == 0; }, 1},
      {"close", [&] { return proxy.close(0) == 0; }, 2},
      {"read", [&] { return proxy.read(0, bytes, 4) == 4; }, 3},
      {"write", [&] { return proxy.write(0, "ab", 2) == 2; }, 4},
      {"stat", [&] { return proxy.stat("/FC/A", &st) == 0; }, 5},
      {"lseek", [&] { return proxy.lseek(0, 1, 0) == 0; }, 6},
      {"opendir", [&] { return proxy.closedir(proxy.opendir("/FC")) == 0; }, 7},
      {"mkdir", [&] { return proxy.mkdir("/FC/D") == 0; }, 8},
      {"rename", [&] { return proxy.rename("/FC/A", "/FC/B") == 0; }, 9},
      {"unlink", [&] { return proxy.unlink("/FC/B") == 0; }, 10},
      {"rmdir", [&] { return proxy.rmdir("/FC/D") == 0; }, 10},
      {"unusedsize", [&] { return proxy.unusedsize("/FC") == 0; }, 11},
      {"fcntl", [&] { return proxy.fcntl(bytes, bytes) == 0; }, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    selectors.clear();
    EXPECT_TRUE(c.run());
    // Comparing with a one-element list also rules out extra requests: the full read of 4 bytes
    // does not ask again, and closedir sends nothing.
    EXPECT_EQ(selectors, std::vector<int32_t>{c.selector});
  }
}

TEST_F(OfsProxyTest, TheBlankCheckComesBeforeAnyKernelCall) {
  EXPECT_EQ(proxy.open("/FC/A B", 0), -1);
  // The empty log means that the manager had not even been looked up.
  EXPECT_TRUE(kernel.log.empty());
}

TEST_F(OfsProxyTest, ReadMovesWholeChunksThroughTheRegion) {
  file.resize(20000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
  int fd = proxy.open("/FC/DATA.BIN", ofs::kRead);
  ASSERT_EQ(fd, 0);
  std::vector<uint8_t> buffer(40000, 0xEE);
  EXPECT_EQ(proxy.read(fd, buffer.data(), 40000), 20000);
  // The second request returns 20000 - 16384 = 3616 bytes. That short count ends the loop, so the
  // 7232 bytes beyond two whole chunks are not asked for.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{16384, 16384}));
  EXPECT_TRUE(std::equal(file.begin(), file.end(), buffer.begin()));
  EXPECT_EQ(buffer[20000], 0xEE);
  // The transfer region is opened to the file system manager alone.
  EXPECT_EQ(kernel.allowArgs, (std::vector<std::vector<int32_t>>{{memID, 0, kFsm, 0}}));
}

TEST_F(OfsProxyTest, WriteCopiesEachChunkBeforeItsRequest) {
  std::vector<uint8_t> data(17000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
  ASSERT_EQ(proxy.open("/FC/OUT.BIN", ofs::kWrite | ofs::kCreate), 0);
  EXPECT_EQ(proxy.write(0, data.data(), 17000), 17000);
  // 17000 splits into 16384 and 616. Answer copies the region during each request, so written
  // matches data only if every chunk was in place before its request went out.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{16384, 616}));
  EXPECT_EQ(written, data);
}

TEST_F(OfsProxyTest, ReadChecksAfterInitialisation) {
  char buffer[8];
  EXPECT_EQ(proxy.read(-1, buffer, 8), -1);
  EXPECT_EQ(proxy.LastErrNo(), 4);
  // Descriptor 3 was never opened, yet the zero length gives 0 and the null buffer gives error 9,
  // both without a request.
  EXPECT_EQ(proxy.read(3, buffer, 0), 0);
  EXPECT_EQ(proxy.read(3, nullptr, 8), -1);
  EXPECT_EQ(proxy.LastErrNo(), 9);
  EXPECT_TRUE(selectors.empty());
}

// A reply that claims more bytes than were asked for would overrun the caller's buffer.
TEST_F(OfsProxyTest, ReplyCountBeyondTheChunkIsRefused) {
  file.assign(100, 0x5A);
  ASSERT_EQ(proxy.open("/FC/DATA.BIN", ofs::kRead), 0);
  lie = true;
  std::vector<uint8_t> buffer(10, 0);
  // Answer claims 11 bytes for the 10 requested, and the whole read fails rather than being cut to
  // 10.
  EXPECT_EQ(proxy.read(0, buffer.data(), 10), -1);
  EXPECT_EQ(proxy.LastErrNo(), 24);

  listing.resize(3);
  // 16384 / 24 is 682 whole records, so a claim of 683 is the first that 16384 bytes cannot hold.
  dirCount = 16384 / 24 + 1;
  EXPECT_EQ(proxy.opendir("/FC"), nullptr);
  EXPECT_EQ(proxy.LastErrNo(), 24);
}

TEST_F(OfsProxyTest, MissingManagerAndFailedCall) {
  kernel.names.clear();
  EXPECT_EQ(proxy.open("/FC/X", 0), -1);
  EXPECT_EQ(proxy.LastErrNo(), 7);
  EXPECT_STREQ(OFSProxy::FSErrorMessage(proxy.LastErrNo()), "\x1b[32mofsError[FSMNOTFOUND]\x1b[0m");
  kernel.names["FileSystemManager"] = {kFsm, 0};
  // With the callback gone, callStatus decides how the kernel call ends.
  kernel.onCall = nullptr;
  kernel.callStatus = 5;
  EXPECT_EQ(proxy.open("/FC/X", 0), -1);
  EXPECT_EQ(proxy.LastErrNo(), 13);
  kernel.callStatus = 0;
  size_t finds = std::count(kernel.log.begin(), kernel.log.end(), "Find FileSystemManager");
  // The failed call made the proxy give up the manager's entry, so this request looks it up
  // exactly once more.
  EXPECT_EQ(proxy.close(0), 0);
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "Find FileSystemManager"),
            static_cast<long>(finds + 1));
  size_t regions = 0;
  for (auto& r : kernel.regions) regions += r.second.live;
  EXPECT_EQ(regions, 1u);  // the transfer region is kept across a failed request
}

// Builds one directory record as the manager would deliver it. Only the characters are copied, and
// the zeroed record supplies the terminator, so the name must be shorter than its field.
OFS::dirent Entry(const char* name, int32_t attributes) {
  OFS::dirent e{};
  std::memcpy(e.name, name, std::strlen(name));
  e.attributes = attributes;
  return e;
}

TEST_F(OfsProxyTest, DirectoryNamesAreRepacked) {
  // Padding blanks go and the dot stays only before a real extension: "NAME    .EXT" becomes
  // "NAME.EXT" and "README  .   " becomes "README". The entry with attributes 0xF keeps its inner
  // blank.
  listing = {Entry(".          ", 0x10),  Entry("..         ", 0x10), Entry("NAME    .EXT", 0x20),
             Entry("README  .   ", 0x20), Entry("LONG NAME", 0xF),    Entry("P       .   ", 0x10)};
  OFS::DIR* dir = proxy.opendir("/FC/VELOR");
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> got;
  while (OFS::dirent* e = proxy.readdir(dir)) got.push_back(e->name);
  EXPECT_EQ(got, (std::vector<std::string>{".", "..", "NAME.EXT", "README", "LONG NAME", "P"}));
  // After the last entry the position equals the count, 6. Seeking to 99 or -1 is ignored rather
  // than clamped or reported, and rewinddir brings it back to 0.
  EXPECT_EQ(proxy.telldir(dir), 6);
  proxy.seekdir(dir, 99);
  EXPECT_EQ(proxy.telldir(dir), 6);
  proxy.seekdir(dir, -1);
  EXPECT_EQ(proxy.telldir(dir), 6);
  proxy.rewinddir(dir);
  EXPECT_EQ(proxy.telldir(dir), 0);
  EXPECT_EQ(proxy.closedir(dir), 0);
  EXPECT_EQ(proxy.readdir(nullptr), nullptr);
  EXPECT_EQ(proxy.telldir(nullptr), -1);
  EXPECT_EQ(proxy.closedir(nullptr), 0);
}

}  // namespace
