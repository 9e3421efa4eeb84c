// ODataArchive: checking an archive, finding and reading its entries, and the two registries.
#include "services/archive/data_archive.h"

#include <cstring>
#include <new>

#include "runtime/kernel/kernel_calls.h"
#include "services/archive/archive_view.h"

using archive::Base;
using archive::ReadEntry;
using archive::ReadTOC;

namespace {

bool KnownKind(const char (&kind)[4]) {
  for (const auto& tag : kArchiveKinds) {
    if (std::memcmp(kind, tag, sizeof tag) == 0) return true;
  }
  return false;
}

// A caller's kind text as the four bytes of a kind field: "LED" is {L, E, D, 0}.
void KindTag(const char* text, char (&tag)[4]) {
  std::memset(tag, 0, sizeof tag);
  std::memcpy(tag, text, strnlen(text, sizeof tag));
}

// strcmp equality of an entry's name field with a name, reading the field no further than its
// 128 bytes: an unterminated field equals a name of exactly those 128 characters.
bool NameEquals(const char (&field)[kArchiveNameSize], const char* name) {
  if (std::strncmp(field, name, kArchiveNameSize) != 0) return false;
  return strnlen(field, kArchiveNameSize) < kArchiveNameSize || name[kArchiveNameSize] == '\0';
}

// The table of contents of a live archive, or false when the id is 0 or the magic is wrong.
bool Open(ODataArchiveID id, ODataArchiveTOC* toc) {
  if (id == 0) return false;
  *toc = ReadTOC(Base(id));
  return archive::MagicIsRight(*toc);
}

// The table of contents, when index names one of its entries.
bool OpenEntry(ODataArchiveID id, int index, ODataArchiveTOC* toc) {
  return Open(id, toc) && index >= 0 && static_cast<uint32_t>(index) < toc->numFiles;
}

int FindKind(ODataArchiveID id, const ODataArchiveTOC& toc, const char (&tag)[4],
             const char* name) {
  for (uint32_t i = 0; i < toc.numFiles; ++i) {
    ODataArchiveEntry entry = ReadEntry(Base(id), i);
    if (std::memcmp(entry.kind, tag, sizeof tag) == 0 && NameEquals(entry.name, name))
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool ODataArchive::Verify(const void* toc, size_t size) {
  if (toc == nullptr || size < sizeof(ODataArchiveTOC)) return false;
  uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(toc));
  ODataArchiveTOC head = ReadTOC(base);
  if (!archive::MagicIsRight(head)) return false;
  uint64_t entriesEnd =
      archive::kEntriesOffset + uint64_t{sizeof(ODataArchiveEntry)} * head.numFiles;
  if (entriesEnd > size) return false;
  for (uint32_t i = 0; i < head.numFiles; ++i) {
    const ODataArchiveEntry entry = ReadEntry(base, i);
    if (!KnownKind(entry.kind)) return false;
    // GetData and SetData trust the offset: an entry whose data lies outside the block is refused
    // like a wrong size.
    if (uint64_t{entry.offset} + entry.size > size) return false;
  }
  return archive::ArchiveSize(base, head) == size;
}

OStatus ODataArchive::New(MemoryRegionID regionID, void* address, ODataArchiveID* id) {
  ODataArchiveIDRegistry& registry = ODataArchiveIDRegigryInstance2();
  if (registry.GetSize() >= kArchiveRegistrySize) return oDATA_ARCHIVE_REGISTRY_FULL;
  ODataArchiveID archiveID = reinterpret_cast<ODataArchiveID>(address);
  if (id != nullptr) *id = archiveID;
  return registry.Register(archiveID, static_cast<unsigned int>(regionID));
}

OStatus ODataArchive::Delete(ODataArchiveID id) {
  ODataArchiveIDRegistry& owned = ODataArchiveIDRegigryInstance();
  unsigned int region = owned.Find(id);
  if (owned.Unregister(id) == oSUCCESS) {
    return DeleteSharedMemoryRegion(static_cast<MemoryRegionID>(region)) == oSUCCESS ? oSUCCESS
                                                                                     : oINVALID_ARG;
  }
  return ODataArchiveIDRegigryInstance2().Unregister(id) == oSUCCESS ? oSUCCESS : oINVALID_ARG;
}

int ODataArchive::Find(ODataArchiveID id, const char* name) {
  ODataArchiveTOC toc;
  if (!Open(id, &toc) || name == nullptr) return -1;
  for (uint32_t i = 0; i < toc.numFiles; ++i) {
    if (NameEquals(ReadEntry(Base(id), i).name, name)) return static_cast<int>(i);
  }
  return -1;
}

int ODataArchive::Find(ODataArchiveID id, const char* kind, const char* name) {
  ODataArchiveTOC toc;
  if (!Open(id, &toc) || kind == nullptr || name == nullptr) return -1;
  char tag[4];
  KindTag(kind, tag);
  if (std::memcmp(tag, "OSND", sizeof tag) != 0) return FindKind(id, toc, tag, name);
  // A sound is a wave recording when there is one, else a MIDI score.
  int wave = FindKind(id, toc, {'W', 'A', 'V', 'E'}, name);
  return wave >= 0 ? wave : FindKind(id, toc, {'M', 'I', 'D', 'I'}, name);
}

int ODataArchive::GetNumFiles(ODataArchiveID id) {
  ODataArchiveTOC toc;
  return Open(id, &toc) ? static_cast<int>(toc.numFiles) : -1;
}

MemoryRegionID ODataArchive::GetMemoryRegionID(ODataArchiveID id) {
  unsigned int region = ODataArchiveIDRegigryInstance().Find(id);
  if (region == 0) region = ODataArchiveIDRegigryInstance2().Find(id);
  return static_cast<MemoryRegionID>(region);
}

int32_t ODataArchive::GetMagic(ODataArchiveID id, int index) {
  ODataArchiveTOC toc;
  if (!OpenEntry(id, index, &toc)) return -1;
  int32_t kind;
  std::memcpy(&kind, ReadEntry(Base(id), index).kind, sizeof kind);
  return kind;
}

int32_t ODataArchive::GetSize(ODataArchiveID id, int index) {
  ODataArchiveTOC toc;
  return OpenEntry(id, index, &toc) ? static_cast<int32_t>(ReadEntry(Base(id), index).size) : -1;
}

int32_t ODataArchive::GetOffset(ODataArchiveID id, int index) {
  ODataArchiveTOC toc;
  return OpenEntry(id, index, &toc) ? static_cast<int32_t>(ReadEntry(Base(id), index).offset) : -1;
}

const char* ODataArchive::GetName(ODataArchiveID id, int index) {
  ODataArchiveTOC toc;
  if (!OpenEntry(id, index, &toc)) return nullptr;
  return reinterpret_cast<const char*>(archive::EntryAddress(Base(id), index) +
                                       offsetof(ODataArchiveEntry, name));
}

void* ODataArchive::GetData(ODataArchiveID id, int index) {
  ODataArchiveTOC toc;
  if (!OpenEntry(id, index, &toc)) return nullptr;
  return Base(id) + ReadEntry(Base(id), index).offset;
}

OStatus ODataArchive::SetData(ODataArchiveID id, int index, const void* data) {
  ODataArchiveTOC toc;
  if (!OpenEntry(id, index, &toc) || data == nullptr) return oINVALID_ARG;
  ODataArchiveEntry entry = ReadEntry(Base(id), index);
  std::memcpy(Base(id) + entry.offset, data, entry.size);
  return oSUCCESS;
}

// Made on first use and never destroyed: the platform runs no exit functions, and a registry's
// region goes with the process.
ODataArchiveIDRegistry& ODataArchive::ODataArchiveIDRegigryInstance() {
  static ODataArchiveIDRegistry* registry = new ODataArchiveIDRegistry;
  return *registry;
}

ODataArchiveIDRegistry& ODataArchive::ODataArchiveIDRegigryInstance2() {
  static ODataArchiveIDRegistry* registry = new ODataArchiveIDRegistry;
  return *registry;
}
