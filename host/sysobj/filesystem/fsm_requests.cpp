/*
 * Turns one request record into one reply record. Handle finds the selector's handler in kRoutes;
 * the handler copies the record out, checks any name fields, calls the FileStore and returns the
 * reply as raw bytes. Open and opendir also record the client's transfer region in regions_, which
 * read and write look up later, so a client must have named a region before it can move data.
 * Failures found after the size check travel in the reply's status, while an empty vector means
 * that no reply is to be sent.
 */
#include "host/sysobj/filesystem/fsm_requests.h"

#include <cstring>

#include "services/ofs/ofs.h"
#include "services/ofs/ofs_records.h"

namespace host::sysobj::filesystem {

namespace {

// Copying avoids reading a T through a pointer that may not be aligned for it. A request longer
// than T is accepted and its extra bytes are ignored; after false, out is untouched.
template <typename T>
bool Take(const uint8_t* request, size_t size, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, request, sizeof(T));
  return true;
}

// The reply is the record's bytes as they lie in memory, so T must be a flat record without
// pointers or owning members.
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

// Makes the named region the client's current one. The same id and size again reuse the known base
// without calling the mapper; another id or size is mapped anew. Size 0 is refused without calling
// it. A refusal also erases the client's earlier region, so later reads and writes fail instead of
// using a region the client has moved away from.
bool RequestHandler::UseRegion(OID client, int32_t memID, uint32_t size) {
  // The lookup creates an empty entry for a new client. Its null base keeps it from matching a
  // request for id 0 and size 0. The erase below ends the life of t, so t must not be used after
  // it.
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

// Null until an open or opendir has set a region. The pointer leads into the map: entries added
// for other clients leave it valid, erasing this client's entry does not.
const RequestHandler::Transfer* RequestHandler::RegionOf(OID client) const {
  auto it = regions_.find(client);
  return it == regions_.end() ? nullptr : &it->second;
}

// Drops the client's region record together with its descriptors, so the client must open again
// before it can transfer anything.
void RequestHandler::Forget(OID client) {
  regions_.erase(client);
  store_.CloseAllOf(client);
}

// A selector without a row here gets an empty reply. The order of the rows does not matter as long
// as no selector appears twice, since the first match wins.
const RequestHandler::Route RequestHandler::kRoutes[] = {
    {ofs::kSelectorOpen, &RequestHandler::Open},
    {ofs::kSelectorClose, &RequestHandler::Close},
    {ofs::kSelectorRead, &RequestHandler::Read},
    {ofs::kSelectorWrite, &RequestHandler::Write},
    {ofs::kSelectorStat, &RequestHandler::Stat},
    {ofs::kSelectorLseek, &RequestHandler::Lseek},
    {ofs::kSelectorOpendir, &RequestHandler::Opendir},
    {ofs::kSelectorMkdir, &RequestHandler::Mkdir},
    {ofs::kSelectorRename, &RequestHandler::Rename},
    {ofs::kSelectorRemove, &RequestHandler::Remove},
    {ofs::kSelectorUnusedSize, &RequestHandler::UnusedSize},
    {ofs::kSelectorFcntl, &RequestHandler::Fcntl},
};

std::vector<uint8_t> RequestHandler::Handle(int32_t selector, OID client, const uint8_t* request,
                                            size_t size) {
  for (const Route& route : kRoutes) {
    if (route.selector == selector) return (this->*route.handle)(client, request, size);
  }
  // An unknown selector looks to the caller just like a record that is too short.
  return {};
}

RequestHandler::Reply RequestHandler::Open(OID client, const uint8_t* request, size_t size) {
  ofs::OpenRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::OpenReply reply{0, -1};
  // The name is checked first, so an overlong one leaves the client's current region alone. The
  // region is taken before the file is opened, so it stays current even when the store then
  // refuses the open.
  if (!Terminated(r.name))
    reply.status = OFS::ofsNAMETOOLONG;
  else if (!UseRegion(client, r.memID, r.size))
    reply.status = OFS::ofsSHAREDMEMORYFAIL;
  else
    reply.status = store_.Open(client, r.name, r.mode, &reply.descriptor);
  // Whatever the store left in the field, a failed open must not hand out a number that looks like
  // a descriptor.
  if (reply.status != 0) reply.descriptor = -1;
  return Bytes(reply);
}

RequestHandler::Reply RequestHandler::Close(OID client, const uint8_t* request, size_t size) {
  ofs::DescriptorRequest r;
  if (!Take(request, size, &r)) return {};
  // The region stays remembered after a close, since the client's other descriptors transfer
  // through it too.
  return Bytes(ofs::StatusOnlyReply{store_.Close(client, r.descriptor)});
}

RequestHandler::Reply RequestHandler::Read(OID client, const uint8_t* request, size_t size) {
  return ReadOrWrite(client, request, size, true);
}

RequestHandler::Reply RequestHandler::Write(OID client, const uint8_t* request, size_t size) {
  return ReadOrWrite(client, request, size, false);
}

// Both go through the region the client named in its last open or opendir, and never beyond it.
RequestHandler::Reply RequestHandler::ReadOrWrite(OID client, const uint8_t* request, size_t size,
                                                  bool read) {
  ofs::TransferRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::CountReply reply{0, 0};
  const Transfer* t = RegionOf(client);
  // The null test must come first because the next one reads t->size. A length equal to the region
  // is allowed: with 4096 bytes, 4096 passes and 4097 is ofsINVAL. Data start at the region's base
  // whatever the file position, and count stays 0 when a request is refused here.
  if (t == nullptr)
    reply.status = OFS::ofsSHAREDMEMORYFAIL;
  else if (r.length > t->size)
    reply.status = OFS::ofsINVAL;
  else if (read)
    reply.status = store_.Read(client, r.descriptor, t->base, r.length, &reply.count);
  else
    reply.status = store_.Write(client, r.descriptor, t->base, r.length, &reply.count);
  return Bytes(reply);
}

RequestHandler::Reply RequestHandler::Stat(OID, const uint8_t* request, size_t size) {
  ofs::NameRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::StatReply reply{};
  // The store takes a plain C string, so a field without its terminator must be turned away before
  // the call, or the store would read past it. The stat part of such a reply stays zero.
  reply.status = Terminated(r.name) ? store_.Stat(r.name, &reply.stat) : OFS::ofsNAMETOOLONG;
  return Bytes(reply);
}

RequestHandler::Reply RequestHandler::Lseek(OID client, const uint8_t* request, size_t size) {
  ofs::LseekRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::PositionReply reply{0, 0};
  reply.status = store_.Lseek(client, r.descriptor, r.offset, r.whence, &reply.value);
  return Bytes(reply);
}

RequestHandler::Reply RequestHandler::Opendir(OID client, const uint8_t* request, size_t size) {
  ofs::OpendirRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::OpendirReply reply{0, 0, 0, 0};
  // The last branch may dereference RegionOf without a test, because UseRegion returning true
  // guarantees an entry for this client.
  if (!Terminated(r.name))
    reply.status = OFS::ofsNAMETOOLONG;
  else if (!UseRegion(client, r.memID, r.size))
    reply.status = OFS::ofsSHAREDMEMORYFAIL;
  else
    reply.status = ListInto(*RegionOf(client), r.name, &reply.count);
  return Bytes(reply);
}

// Lists as many entries as the region holds; the region keeps its bytes when the listing fails.
int32_t RequestHandler::ListInto(const Transfer& region, const char* name, int32_t* count) {
  // The division rounds down, so no partial entry is written: if an entry took 24 bytes, a region
  // of 100 would hold 4 and its last 4 bytes would stay as they were. A region smaller than one
  // entry gives a capacity of 0.
  std::vector<ofs::DirEntry> entries(region.size / sizeof(ofs::DirEntry));
  int32_t status = store_.List(name, entries.data(), static_cast<uint32_t>(entries.size()), count);
  // The copy relies on List reporting no more entries than the capacity it was given; only that
  // many are copied, not the whole vector.
  if (status == 0)
    std::memcpy(region.base, entries.data(), sizeof(ofs::DirEntry) * static_cast<size_t>(*count));
  return status;
}

RequestHandler::Reply RequestHandler::Mkdir(OID, const uint8_t* request, size_t size) {
  ofs::NameRequest r;
  if (!Take(request, size, &r)) return {};
  return Bytes(
      ofs::StatusOnlyReply{Terminated(r.name) ? store_.Mkdir(r.name) : OFS::ofsNAMETOOLONG});
}

RequestHandler::Reply RequestHandler::Rename(OID, const uint8_t* request, size_t size) {
  ofs::RenameRequest r;
  if (!Take(request, size, &r)) return {};
  // Both names are checked before the store is called, so one overlong name means that nothing is
  // renamed.
  bool ok = Terminated(r.oldName) && Terminated(r.newName);
  return Bytes(
      ofs::StatusOnlyReply{ok ? store_.Rename(r.oldName, r.newName) : OFS::ofsNAMETOOLONG});
}

RequestHandler::Reply RequestHandler::Remove(OID, const uint8_t* request, size_t size) {
  ofs::RemoveRequest r;
  if (!Take(request, size, &r)) return {};
  // Any nonzero isDir asks for a directory to be removed, 0 for a file.
  return Bytes(ofs::StatusOnlyReply{Terminated(r.name) ? store_.Remove(r.name, r.isDir != 0)
                                                       : OFS::ofsNAMETOOLONG});
}

RequestHandler::Reply RequestHandler::UnusedSize(OID, const uint8_t* request, size_t size) {
  ofs::NameRequest r;
  if (!Take(request, size, &r)) return {};
  ofs::PositionReply reply{0, 0};
  reply.status = Terminated(r.name) ? store_.UnusedSize(r.name, &reply.value) : OFS::ofsNAMETOOLONG;
  return Bytes(reply);
}

// No fcntl operation is offered: every one is answered "not supported" in the record's bytes.
RequestHandler::Reply RequestHandler::Fcntl(OID, const uint8_t* request, size_t size) {
  ofs::FcntlRecord r;
  if (!Take(request, size, &r)) return {};
  // The request's contents are not looked at beyond its size. The status fills the first bytes of
  // the reply and the rest stay zero.
  ofs::FcntlRecord reply{};
  int32_t status = OFS::ofsNOTSUPPORTEDAPI;
  std::memcpy(reply.bytes, &status, sizeof status);
  return Bytes(reply);
}

}  // namespace host::sysobj::filesystem
