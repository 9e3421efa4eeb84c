#include "host/sysobj/filesystem/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh root with one file, one directory and a link that points out of the root.
class FileStoreTest : public ::testing::Test {
 protected:
  FileStoreTest() {
    char pattern[] = "/tmp/qbx-fsm-XXXXXX";
    top = mkdtemp(pattern);
    root = top + "/fc";
    mkdir(root.c_str(), 0755);
    mkdir((root + "/VELOR").c_str(), 0755);
    std::ofstream(root + "/VELOR/BASEPOS.CFG") << "oNeutral 0\n";
    std::ofstream(top + "/secret") << "outside";
    symlink((top + "/secret").c_str(), (root + "/LINK").c_str());
    symlink(top.c_str(), (root + "/UP").c_str());
    store = std::make_unique<host::sysobj::filesystem::FileStore>(root);
  }
  ~FileStoreTest() override { std::system(("rm -rf " + top).c_str()); }

  std::string top, root;
  std::unique_ptr<host::sysobj::filesystem::FileStore> store;
};

TEST_F(FileStoreTest, NamesOutsideTheRootAreRefused) {
  struct Case {
    const char* name;
    int32_t error;
  };
  // clang-format off
  const Case cases[] = {
      {"/FC/VELOR/BASEPOS.CFG", 0},
      {"/FC/VELOR/../VELOR/./BASEPOS.CFG", 0},
      {"/FC/../secret", 16},       // canonicalised to /secret: not on the medium
      {"/FC/../../etc/passwd", 16},
      {"/FCX/secret", 16},
      {"/etc/passwd", 16},
      {"VELOR/BASEPOS.CFG", 16},   // taken from "/", so not under /FC
      {"/FC/LINK", 16},            // a link leading out
      {"/FC/UP/secret", 16},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t d = -1;
    EXPECT_EQ(store->Open(1, c.name, 0, &d), c.error);
    ofs::StatRecord st{};
    EXPECT_EQ(store->Stat(c.name, &st), c.error);
    if (c.error == 0) {
      EXPECT_EQ(st.size, 11u);
    }
  }
  EXPECT_EQ(store->Open(1, "/FC/UP/new", 0x101, nullptr), 16);
  EXPECT_EQ(access((top + "/new").c_str(), F_OK), -1);
}

TEST_F(FileStoreTest, FilesAreOpenedReadWrittenRenamedAndRemoved) {
  int32_t d = -1, count = 0;
  ASSERT_EQ(store->Open(7, "/FC/VELOR/NEW.TXT", 0x2 | 0x100, &d), 0);
  const uint8_t text[] = "hello robot";
  EXPECT_EQ(store->Write(7, d, text, 11, &count), 0);
  EXPECT_EQ(count, 11);
  int32_t position = -1;
  EXPECT_EQ(store->Lseek(7, d, 6, 0, &position), 0);
  EXPECT_EQ(position, 6);
  uint8_t buffer[32] = {};
  EXPECT_EQ(store->Read(7, d, buffer, 32, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "robot");
  EXPECT_EQ(store->Read(8, d, buffer, 32, &count), 4);  // another object's descriptor
  EXPECT_EQ(store->Close(8, d), 4);
  EXPECT_EQ(store->Close(7, d), 0);
  EXPECT_EQ(store->Close(7, d), 4);

  EXPECT_EQ(store->Open(7, "/FC/VELOR/NEW.TXT", 0x2 | 0x100 | 0x400, &d), 6);
  EXPECT_EQ(store->Open(7, "/FC/VELOR", 0, &d), 12);
  EXPECT_EQ(store->Rename("/FC/VELOR/NEW.TXT", "/FC/OLD.TXT"), 0);
  EXPECT_EQ(store->Rename("/FC/OLD.TXT", "/FC/../OLD.TXT"), 16);
  EXPECT_EQ(store->Mkdir("/FC/DATA"), 0);
  EXPECT_EQ(store->Mkdir("/FC/DATA"), 6);
  EXPECT_EQ(store->Remove("/FC/DATA", false), 12);
  EXPECT_EQ(store->Remove("/FC/DATA", true), 0);
  EXPECT_EQ(store->Remove("/FC/OLD.TXT", false), 0);
  EXPECT_EQ(store->Remove("/FC/OLD.TXT", false), 16);
  EXPECT_EQ(store->Remove("/FC", true), 1);
}

TEST_F(FileStoreTest, ListingGivesShortNamesAndRefusesOverflow) {
  std::ofstream(root + "/VELOR/README") << "";
  std::ofstream(root + "/VELOR/long-name.data") << "";
  std::vector<ofs::DirEntry> entries(8);
  int32_t count = 0;
  ASSERT_EQ(store->List("/FC/VELOR", entries.data(), 8, &count), 0);
  ASSERT_EQ(count, 5);
  struct Expect {
    const char* name;
    int32_t attributes;
  };
  // clang-format off
  const Expect expected[] = {{".          ", 0x10}, {"..         ", 0x10},
                             {"BASEPOS .CFG", 0x20}, {"README  .   ", 0x20},
                             {"long-name.data", 0x2F}};
  // clang-format on
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(entries[i].name), expected[i].name);
    EXPECT_EQ(entries[i].attributes, expected[i].attributes);
  }
  EXPECT_EQ(store->List("/FC/VELOR", entries.data(), 4, &count), 24);
  EXPECT_EQ(store->List("/FC/VELOR/README", entries.data(), 8, &count), 19);
}

}  // namespace
