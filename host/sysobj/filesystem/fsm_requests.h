// The file system manager's request handling, apart from messaging: one request record from one
// client in, one reply record out. The client's transfer region is named in open and opendir and
// remembered per client; read and write use it. Every record is checked against its size and every
// length against the region before anything is done.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "host/sysobj/filesystem/file_store.h"
#include "runtime/types.h"

namespace host::sysobj::filesystem {

// Maps a client's transfer region: its base, or null when it cannot be attached or is smaller
// than size.
using RegionMapper = std::function<uint8_t*(MemoryRegionID id, uint32_t size)>;

class RequestHandler {
 public:
  RequestHandler(FileStore& store, RegionMapper mapper)
      : store_(store), mapper_(std::move(mapper)) {}

  // The reply to send; empty when the record is too short for its selector (then nothing is
  // answered and the caller logs the refusal).
  std::vector<uint8_t> Handle(int32_t selector, OID client, const uint8_t* request, size_t size);
  void Forget(OID client);

 private:
  struct Transfer {
    MemoryRegionID id = 0;
    uint8_t* base = nullptr;
    uint32_t size = 0;
  };
  using Reply = std::vector<uint8_t>;
  // A request's handler: the reply to the record in `request`, none when it is too short.
  using Operation = Reply (RequestHandler::*)(OID client, const uint8_t* request, size_t size);
  struct Route {
    int32_t selector;
    Operation handle;
  };
  static const Route kRoutes[];  // every selector served, with its handler

  bool UseRegion(OID client, int32_t memID, uint32_t size);
  const Transfer* RegionOf(OID client) const;

  Reply Open(OID client, const uint8_t* request, size_t size);
  Reply Close(OID client, const uint8_t* request, size_t size);
  Reply Read(OID client, const uint8_t* request, size_t size);
  Reply Write(OID client, const uint8_t* request, size_t size);
  Reply ReadOrWrite(OID client, const uint8_t* request, size_t size, bool read);
  Reply Stat(OID client, const uint8_t* request, size_t size);
  Reply Lseek(OID client, const uint8_t* request, size_t size);
  Reply Opendir(OID client, const uint8_t* request, size_t size);
  [[nodiscard]] int32_t ListInto(const Transfer& region, const char* name, int32_t* count);
  Reply Mkdir(OID client, const uint8_t* request, size_t size);
  Reply Rename(OID client, const uint8_t* request, size_t size);
  Reply Remove(OID client, const uint8_t* request, size_t size);
  Reply UnusedSize(OID client, const uint8_t* request, size_t size);
  Reply Fcntl(OID client, const uint8_t* request, size_t size);

  FileStore& store_;
  RegionMapper mapper_;
  std::map<OID, Transfer> regions_;
};

}  // namespace host::sysobj::filesystem
