// FileSystemManager: the host's file system manager. It serves the files of the storage medium
// ("/FC") from the root directory the boot description names (QBX_ROOT), held open from Init on;
// names are canonicalised and opened beneath it (file_store.h). Requests: operation n of the file
// system protocol at selector n (services/ofs/ofs_records.h: open 1 ... rmdir 10, unusedsize 11,
// fcntl 12), answered with its reply record; file data move through the client's transfer region,
// attached here read-write. Selectors 1-3 being operations, the life cycle is taken apart from the
// table.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/common/quote.h"
#include "host/loader/loader.h"
#include "host/sysobj/common/life_cycle_apart.h"
#include "host/sysobj/common/request_entry.h"
#include "host/sysobj/filesystem/fsm_requests.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"
#include "services/ofs/ofs_records.h"

namespace {

class FileSystemManager : public OSystemObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    const char* root = std::getenv("QBX_ROOT");
    if (root == nullptr || *root == '\0') {
      ConsolePrintf("FileSystemManager: no storage-medium root\n");
      return oFAIL;
    }
    // A root that is no folder would answer every open "no such file", and each object would go
    // on with its defaults as if that were the medium.
    const std::string shown = host::Escaped(root);
    struct stat info {};
    const bool found = stat(root, &info) == 0;
    if (!found || !S_ISDIR(info.st_mode)) {
      ConsolePrintf("FileSystemManager: the storage-medium root %s: %s\n", shown.c_str(),
                    found ? "not a folder" : std::strerror(errno));
      return oFAIL;
    }
    store_ = std::make_unique<host::sysobj::filesystem::FileStore>(root);
    if (!store_->HasRoot()) {
      ConsolePrintf("FileSystemManager: the storage-medium root %s: %s\n", shown.c_str(),
                    std::strerror(errno));
      return oFAIL;
    }
    handler_ = std::make_unique<host::sysobj::filesystem::RequestHandler>(*store_, &MapRegion);
    return oSUCCESS;
  }

  void Serve(int32_t selector, void* message) {
    if (!handler_) return;
    host::sysobj::ServeRequest("FileSystemManager", selector, message,
                               [&](OID client, const uint8_t* request, size_t size) {
                                 return handler_->Handle(selector, client, request, size);
                               });
  }

 private:
  // Attaches a client's transfer region; refused when the kernel refuses or it is too small.
  static uint8_t* MapRegion(MemoryRegionID id, uint32_t size) {
    void* base = nullptr;
    if (AttachMemoryRegion(id, 2, &base) != oSUCCESS) return nullptr;
    auto it = host::loader::L().mappings.find(id);
    if (it == host::loader::L().mappings.end() || it->second.size < size) {
      // A region that cannot be given back stays mapped; nothing else depends on it.
      (void)DetachMemoryRegion(id);
      return nullptr;
    }
    return static_cast<uint8_t*>(base);
  }

  std::unique_ptr<host::sysobj::filesystem::FileStore> store_;
  std::unique_ptr<host::sysobj::filesystem::RequestHandler> handler_;
};

FileSystemManager theManager;
host::sysobj::LifeCycleApart<theManager> lifeCycleApart;

template <int32_t Operation>
void RequestEntry(void* message) {
  theManager.Serve(Operation, message);
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {ofs::kSelectorOpen, &RequestEntry<ofs::kSelectorOpen>},
    {ofs::kSelectorClose, &RequestEntry<ofs::kSelectorClose>},
    {ofs::kSelectorRead, &RequestEntry<ofs::kSelectorRead>},
    {ofs::kSelectorWrite, &RequestEntry<ofs::kSelectorWrite>},
    {ofs::kSelectorStat, &RequestEntry<ofs::kSelectorStat>},
    {ofs::kSelectorLseek, &RequestEntry<ofs::kSelectorLseek>},
    {ofs::kSelectorOpendir, &RequestEntry<ofs::kSelectorOpendir>},
    {ofs::kSelectorMkdir, &RequestEntry<ofs::kSelectorMkdir>},
    {ofs::kSelectorRename, &RequestEntry<ofs::kSelectorRename>},
    {ofs::kSelectorRemove, &RequestEntry<ofs::kSelectorRemove>},
    {ofs::kSelectorUnusedSize, &RequestEntry<ofs::kSelectorUnusedSize>},
    {ofs::kSelectorFcntl, &RequestEntry<ofs::kSelectorFcntl>},
    {kEntryTableEnd, &ObjectStartup},
};
