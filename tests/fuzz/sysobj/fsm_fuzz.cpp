// The file system manager's request handling against the records of two clients: every operation
// with raw records and with records whose name fields hold names built from the medium's pieces.
// The storage root is a fresh directory deep inside a sandbox directory; every name is checked
// before it is handed on, so that a name that would reach the host outside the root stops the run
// instead of touching the host.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/sysobj/filesystem/fsm_requests.h"
#include "services/ofs/ofs_records.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr OID kClients[2] = {120, 130};
const char* const kPieces[] = {
    "/FC", "/fc", "/", "..", ".", "A", "DIR", "X.TXT", "//", "\\", "LONGNAME123.TEXT", "*", " "};

struct Sandbox {
  Sandbox() {
    char pattern[] = "/tmp/qbx-fsm-fuzz-XXXXXX";
    top = mkdtemp(pattern);
    root = top + "/a/b/c/d/root";
    std::filesystem::create_directories(root);
    root = std::filesystem::canonical(root).string();
  }
  void Clear() {
    for (const auto& e : std::filesystem::directory_iterator(root))
      std::filesystem::remove_all(e.path());
  }
  std::string top, root;
};

Sandbox& Box() {
  static Sandbox* box = new Sandbox();
  static const int removed = std::atexit([] { std::filesystem::remove_all(Box().top); });
  (void)removed;
  return *box;
}

// Transfer regions: the id's low bits choose none or one of three sizes.
uint8_t* MapRegion(MemoryRegionID id, uint32_t size) {
  static std::vector<uint8_t> regions[3] = {std::vector<uint8_t>(16), std::vector<uint8_t>(512),
                                            std::vector<uint8_t>(ofs::kTransferSize)};
  const uint32_t which = static_cast<uint32_t>(id) % 4;
  if (which == 0 || regions[which - 1].size() < size) return nullptr;
  return regions[which - 1].data();
}

void PutName(qbxfuzz::FuzzInput& in, uint8_t* field) {
  std::string name;
  for (int n = in.Byte() % 8; n > 0; --n) name += kPieces[in.Byte() % std::size(kPieces)];
  std::memset(field, 0, ofs::kNameSize);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a name as long as the field is an input.
  std::memcpy(field, name.data(), std::min(name.size(), ofs::kNameSize));
}

// Stops the run when a name's host path lies outside the root.
void CheckConfined(const host::sysobj::filesystem::FileStore& store,
                   const std::vector<uint8_t>& request, size_t at) {
  if (request.size() < at + ofs::kNameSize) return;
  char name[ofs::kNameSize + 1] = {};
  std::memcpy(name, request.data() + at, ofs::kNameSize);
  const std::string path = store.HostPath(name);
  const std::string& root = Box().root;
  if (!path.empty() && path != root && path.compare(0, root.size() + 1, root + "/") != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Box().Clear();
  qbxfuzz::FuzzInput in(data, size);
  host::sysobj::filesystem::FileStore store(Box().root);
  host::sysobj::filesystem::RequestHandler handler(store, &MapRegion);
  for (int steps = 0; !in.Done() && steps < 64; ++steps) {
    const uint8_t op = in.Byte();
    const OID client = kClients[op >> 7];
    const int32_t operation = op % 14;  // 0 and 13 are no operation
    std::vector<uint8_t> request;
    if (in.Byte() & 1) {
      request = in.Block(300);
    } else {
      request = in.Fixed((in.Byte() % 2 && operation != ofs::kSelectorRename) ? 140 : 300);
      PutName(in, request.data());
      if (operation == ofs::kSelectorRename) PutName(in, request.data() + ofs::kNameSize);
    }
    if (in.Byte() == 0xFF) {
      handler.Forget(client);
      continue;
    }
    CheckConfined(store, request, 0);
    if (operation == ofs::kSelectorRename) CheckConfined(store, request, ofs::kNameSize);
    handler.Handle(operation, client, request.data(), request.size());
  }
  return 0;
}
