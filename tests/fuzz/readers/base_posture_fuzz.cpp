// Kinex's reader of the base-posture file against any file content: the file lies on a storage
// medium served by the file system manager's real request handling through the fake kernel, as it
// is read at registration. The rows read must fit the table and hold terminated names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/sysobj/filesystem/fsm_requests.h"
#include "objects/kinex/kinex.h"
#include "services/ofs/ofs_records.h"
#include "tests/objects/kinex/kinex_test_access.h"
#include "tests/support/fake_kernel.h"

namespace {

constexpr OID kFileSystemManager = 73;

// Both lambdas capture this, so a Medium must stay at the address where it was built.
struct Medium {
  Medium() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/qbx-basepos-fuzz-XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/VELOR/MW/DATA/P");
    file = root + "/VELOR/MW/DATA/P/BASEPOS.CFG";
    store = std::make_unique<host::sysobj::filesystem::FileStore>(root);
    handler = std::make_unique<host::sysobj::filesystem::RequestHandler>(
        *store, [this](MemoryRegionID id, uint32_t size) -> uint8_t* {
          // An unknown region, or one smaller than the size asked for, yields null instead of a
          // pointer with too little memory behind it.
          auto it = kernel.regions.find(id);
          if (it == kernel.regions.end() || it->second.memory.size() < size) return nullptr;
          return it->second.memory.data();
        });
    kernel.names["FileSystemManager"] = {kFileSystemManager, 0};
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& request, void* reply,
                           size_t replySize) {
      if (target.oid != kFileSystemManager) return OStatus{1};
      std::vector<uint8_t> answer =
          handler->Handle(target.selector, kernel.self, request.data(), request.size());
      if (answer.empty()) return OStatus{1};
      // Copies no more than the caller's reply buffer holds; a longer answer is cut.
      std::memcpy(reply, answer.data(), std::min(answer.size(), replySize));
      return OStatus{0};
    };
  }

  qbxtest::FakeKernel kernel;
  std::string root, file;
  std::unique_ptr<host::sysobj::filesystem::FileStore> store;
  std::unique_ptr<host::sysobj::filesystem::RequestHandler> handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and never deleted, so the exit handler below can still read root.
  static Medium* medium = new Medium();
  static const int removed = std::atexit([] { std::filesystem::remove_all(medium->root); });
  (void)removed;
  // The temporary stream closes at the end of this statement, so the content is on disk before
  // ReadBasePos runs; trunc drops what a longer earlier input left.
  std::ofstream(medium->file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Kinex kinex;
  KinexTestAccess access(kinex);
  access.ReadBasePos();
  const int32_t rows = access.BasePosCount();
  if (rows < 0 || rows > Kinex::kBaseRows) std::abort();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kinex::kBasePosColumns; ++c) {
      // strnlen returns the limit only when no terminator lies within it, so a name of
      // kBasePosNameSize - 1 characters still passes.
      if (strnlen(access.BaseName(r, c), kinex::kBasePosNameSize) == kinex::kBasePosNameSize) {
        std::abort();
      }
    }
  }
  // The kernel outlives the input, so its records would otherwise pile up over the run.
  medium->kernel.console.clear();
  medium->kernel.calls.clear();
  medium->kernel.log.clear();
  return 0;
}
