#include "host/sysobj/filesystem/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using host::sysobj::filesystem::Resolver;

// A fresh root with one file, one directory and a link that points out of the root; each test runs
// with names resolved by the Linux kernel and by the walk.
class FileStoreTest : public ::testing::TestWithParam<Resolver> {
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
    store = std::make_unique<host::sysobj::filesystem::FileStore>(root, GetParam());
  }
  ~FileStoreTest() override { std::system(("rm -rf " + top).c_str()); }

  std::string top, root;
  std::unique_ptr<host::sysobj::filesystem::FileStore> store;
};

TEST_P(FileStoreTest, NamesOutsideTheRootAreRefused) {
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

TEST_P(FileStoreTest, FilesAreOpenedReadWrittenRenamedAndRemoved) {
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

TEST_P(FileStoreTest, ListingGivesShortNamesAndRefusesOverflow) {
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

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What lies in a folder, by name.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// A link is never followed, also one that stays inside the root; every operation that would go
// through one answers "no such file", and rename and remove of the link itself touch only the link.
TEST_P(FileStoreTest, NoOperationGoesThroughALink) {
  symlink("VELOR", (root + "/IN").c_str());
  std::ofstream(top + "/victim") << "keep";
  int32_t d = -1, size = 0, count = 0;
  ofs::StatRecord st{};
  std::vector<ofs::DirEntry> entries(8);
  EXPECT_EQ(store->Open(1, "/FC/IN/BASEPOS.CFG", 0, &d), 16);
  EXPECT_EQ(store->Stat("/FC/IN", &st), 16);
  EXPECT_EQ(store->List("/FC/IN", entries.data(), 8, &count), 16);
  EXPECT_EQ(store->List("/FC/UP", entries.data(), 8, &count), 16);
  EXPECT_EQ(store->UnusedSize("/FC/UP", &size), 16);
  EXPECT_EQ(store->UnusedSize("/FC/VELOR", &size), 0);
  EXPECT_GT(size, 0);
  EXPECT_EQ(store->Mkdir("/FC/UP/MADE"), 16);
  EXPECT_EQ(store->Remove("/FC/UP/victim", false), 16);
  EXPECT_EQ(store->Rename("/FC/UP/victim", "/FC/STOLEN"), 16);
  EXPECT_EQ(store->Rename("/FC/VELOR/BASEPOS.CFG", "/FC/UP/PLANTED"), 16);
  EXPECT_EQ(store->Open(1, "/FC/LINK", ofs::kWrite | ofs::kTruncate, &d), 16);
  EXPECT_EQ(Text(top + "/secret"), "outside");
  EXPECT_EQ(store->Rename("/FC/IN", "/FC/IN2"), 0);
  EXPECT_EQ(store->Remove("/FC/LINK", false), 0);
  EXPECT_EQ(Names(top), (std::set<std::string>{"fc", "secret", "victim"}));
  EXPECT_EQ(Text(top + "/victim"), "keep");
  EXPECT_EQ(Names(root), (std::set<std::string>{"IN2", "UP", "VELOR"}));
}

// Only regular files and folders are opened: a FIFO is refused at once, with or without a writer
// or reader on its other end.
TEST_P(FileStoreTest, AFifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((root + "/PIPE").c_str(), 0644), 0);
  int32_t d = -1;
  EXPECT_EQ(store->Open(1, "/FC/PIPE", ofs::kRead, &d), 1);
  EXPECT_EQ(store->Open(1, "/FC/PIPE", ofs::kWrite, &d), 1);
  EXPECT_EQ(store->Open(1, "/FC/PIPE", ofs::kReadWrite | ofs::kTruncate, &d), 1);
  ofs::StatRecord st{};
  EXPECT_EQ(store->Stat("/FC/PIPE", &st), 0);
}

TEST_P(FileStoreTest, WithoutItsRootEveryNameIsMissing) {
  host::sysobj::filesystem::FileStore lost(top + "/none", GetParam());
  EXPECT_FALSE(lost.HasRoot());
  EXPECT_TRUE(store->HasRoot());
  int32_t d = -1;
  EXPECT_EQ(lost.Open(1, "/FC/VELOR/BASEPOS.CFG", 0, &d), 16);
  EXPECT_EQ(lost.Mkdir("/FC/DATA"), 16);
}

// A link swapped in for a folder while requests are served: the store's answers come from the
// root's own tree or are "no such file", and nothing outside is read, made, moved or removed. A
// thread exchanges the folder D with a link L to the folder above the root, as fast as it can,
// while every operation goes through D.
TEST_P(FileStoreTest, ALinkSwappedInWhileServingNeverLeadsOut) {
  mkdir((root + "/D").c_str(), 0755);
  std::ofstream(root + "/D/secret") << "in";
  std::ofstream(root + "/D/victim") << "";
  std::ofstream(top + "/victim") << "keep";
  symlink(top.c_str(), (root + "/L").c_str());
  const std::set<std::string> outside = Names(top);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop)
      renameat2(AT_FDCWD, (root + "/D").c_str(), AT_FDCWD, (root + "/L").c_str(), RENAME_EXCHANGE);
  });
  int opened = 0;
  for (int i = 0; i < 3000; ++i) {
    int32_t d = -1, count = 0;
    if (store->Open(1, "/FC/D/secret", 0, &d) == 0) {
      uint8_t text[16] = {};
      EXPECT_EQ(store->Read(1, d, text, sizeof text, &count), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(text), count), "in");
      (void)store->Close(1, d);
      ++opened;
    }
    if (store->Open(1, "/FC/D/victim", ofs::kWrite | ofs::kCreate, &d) == 0)
      (void)store->Close(1, d);
    ofs::StatRecord st{};
    if (store->Stat("/FC/D/secret", &st) == 0) {
      EXPECT_EQ(st.size, 2u);
    }
    std::vector<ofs::DirEntry> entries(16);
    if (store->List("/FC/D", entries.data(), 16, &count) == 0) {
      for (int e = 0; e < count; ++e) {
        EXPECT_STRNE(entries[e].name, "fc");
      }
    }
    // Whether these succeed depends on the swap racing them; only what they reach is checked.
    (void)store->Mkdir("/FC/D/MADE");
    (void)store->Remove("/FC/D/victim", false);
    (void)store->Rename("/FC/D/secret", "/FC/D/moved");
    (void)store->Rename("/FC/D/moved", "/FC/D/secret");
  }
  stop = true;
  swapper.join();
  EXPECT_GT(opened, 0);
  EXPECT_EQ(Names(top), outside);
  EXPECT_EQ(Text(top + "/secret"), "outside");
  EXPECT_EQ(Text(top + "/victim"), "keep");
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, FileStoreTest,
                         ::testing::Values(Resolver::kKernel, Resolver::kWalk),
                         [](const auto& info) {
                           return info.param == Resolver::kKernel ? "Kernel" : "Walk";
                         });

}  // namespace
