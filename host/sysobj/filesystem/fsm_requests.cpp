#include "host/sysobj/filesystem/fsm_requests.h"

#include <cstring>

#include "services/ofs/ofs.h"
#include "services/ofs/ofs_records.h"

namespace host::sysobj::filesystem {

namespace {

template <typename T>
bool Take(const uint8_t* request, size_t size, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, request, sizeof(T));
  return true;
}

template <typename T>
std::vector<uint8_t> Bytes(const T& reply) {
  const auto* p = reinterpret_cast<const uint8_t*>(&reply);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

// A name field must hold its terminator; one that does not is too long.
bool Terminated(const char (&name)[ofs::kNameSize]) {
  return strnlen(name, ofs::kNameSize) < ofs::kNameSize;
}

}  // namespace

bool RequestHandler::UseRegion(OID client, int32_t memID, uint32_t size) {
  Transfer& t = regions_[client];
  if (t.id == memID && t.size == size && t.base != nullptr) return true;
  uint8_t* base = size == 0 ? nullptr : mapper_(memID, size);
  if (base == nullptr) {
    regions_.erase(client);
    return false;
  }
  t = {memID, base, size};
  return true;
}

const RequestHandler::Transfer* RequestHandler::RegionOf(OID client) const {
  auto it = regions_.find(client);
  return it == regions_.end() ? nullptr : &it->second;
}

void RequestHandler::Forget(OID client) {
  regions_.erase(client);
  store_.CloseAllOf(client);
}

std::vector<uint8_t> RequestHandler::Handle(int32_t selector, OID client, const uint8_t* request,
                                            size_t size) {
  using namespace ofs;
  switch (selector) {
    case kSelectorOpen: {
      OpenRequest r;
      if (!Take(request, size, &r)) return {};
      OpenReply reply{0, -1};
      if (!Terminated(r.name))
        reply.status = OFS::ofsNAMETOOLONG;
      else if (!UseRegion(client, r.memID, r.size))
        reply.status = OFS::ofsSHAREDMEMORYFAIL;
      else
        reply.status = store_.Open(client, r.name, r.mode, &reply.descriptor);
      if (reply.status != 0) reply.descriptor = -1;
      return Bytes(reply);
    }
    case kSelectorClose: {
      DescriptorRequest r;
      if (!Take(request, size, &r)) return {};
      return Bytes(StatusOnlyReply{store_.Close(client, r.descriptor)});
    }
    case kSelectorRead:
    case kSelectorWrite: {
      TransferRequest r;
      if (!Take(request, size, &r)) return {};
      CountReply reply{0, 0};
      const Transfer* t = RegionOf(client);
      if (t == nullptr)
        reply.status = OFS::ofsSHAREDMEMORYFAIL;
      else if (r.length > t->size)
        reply.status = OFS::ofsINVAL;
      else if (selector == kSelectorRead)
        reply.status = store_.Read(client, r.descriptor, t->base, r.length, &reply.count);
      else
        reply.status = store_.Write(client, r.descriptor, t->base, r.length, &reply.count);
      return Bytes(reply);
    }
    case kSelectorStat: {
      NameRequest r;
      if (!Take(request, size, &r)) return {};
      StatReply reply{};
      reply.status = Terminated(r.name) ? store_.Stat(r.name, &reply.stat) : OFS::ofsNAMETOOLONG;
      return Bytes(reply);
    }
    case kSelectorLseek: {
      LseekRequest r;
      if (!Take(request, size, &r)) return {};
      PositionReply reply{0, 0};
      reply.status = store_.Lseek(client, r.descriptor, r.offset, r.whence, &reply.value);
      return Bytes(reply);
    }
    case kSelectorOpendir: {
      OpendirRequest r;
      if (!Take(request, size, &r)) return {};
      OpendirReply reply{0, 0, 0, 0};
      if (!Terminated(r.name)) {
        reply.status = OFS::ofsNAMETOOLONG;
      } else if (!UseRegion(client, r.memID, r.size)) {
        reply.status = OFS::ofsSHAREDMEMORYFAIL;
      } else {
        const Transfer* t = RegionOf(client);
        std::vector<DirEntry> entries(t->size / sizeof(DirEntry));
        reply.status = store_.List(r.name, entries.data(), static_cast<uint32_t>(entries.size()),
                                   &reply.count);
        if (reply.status == 0)
          std::memcpy(t->base, entries.data(), sizeof(DirEntry) * static_cast<size_t>(reply.count));
      }
      return Bytes(reply);
    }
    case kSelectorMkdir: {
      NameRequest r;
      if (!Take(request, size, &r)) return {};
      return Bytes(
          StatusOnlyReply{Terminated(r.name) ? store_.Mkdir(r.name) : OFS::ofsNAMETOOLONG});
    }
    case kSelectorRename: {
      RenameRequest r;
      if (!Take(request, size, &r)) return {};
      bool ok = Terminated(r.oldName) && Terminated(r.newName);
      return Bytes(StatusOnlyReply{ok ? store_.Rename(r.oldName, r.newName) : OFS::ofsNAMETOOLONG});
    }
    case kSelectorRemove: {
      RemoveRequest r;
      if (!Take(request, size, &r)) return {};
      return Bytes(StatusOnlyReply{Terminated(r.name) ? store_.Remove(r.name, r.isDir != 0)
                                                      : OFS::ofsNAMETOOLONG});
    }
    case kSelectorUnusedSize: {
      NameRequest r;
      if (!Take(request, size, &r)) return {};
      PositionReply reply{0, 0};
      reply.status =
          Terminated(r.name) ? store_.UnusedSize(r.name, &reply.value) : OFS::ofsNAMETOOLONG;
      return Bytes(reply);
    }
    case kSelectorFcntl: {
      FcntlRecord r;
      if (!Take(request, size, &r)) return {};
      FcntlRecord reply{};
      int32_t status = OFS::ofsNOTSUPPORTEDAPI;
      std::memcpy(reply.bytes, &status, sizeof status);
      return Bytes(reply);
    }
    default: return {};
  }
}

}  // namespace host::sysobj::filesystem
