// Read access to an archive's table of contents for the ODataArchive functions. Records are copied
// out with memcpy, so an archive may start at any address.
#pragma once

#include <cstdint>
#include <cstring>

#include "services/archive/data_archive_id_registry.h"
#include "services/archive/data_archive_records.h"

namespace archive {

inline constexpr uint32_t kEntriesOffset = sizeof(ODataArchiveTOC);

inline uint8_t* Base(ODataArchiveID id) { return reinterpret_cast<uint8_t*>(id); }

inline ODataArchiveTOC ReadTOC(const uint8_t* base) {
  ODataArchiveTOC toc;
  std::memcpy(&toc, base, sizeof toc);
  return toc;
}

inline bool MagicIsRight(const ODataArchiveTOC& toc) {
  return std::memcmp(toc.magic, kArchiveMagic, sizeof kArchiveMagic) == 0;
}

inline uint8_t* EntryAddress(uint8_t* base, uint32_t index) {
  return base + kEntriesOffset + uint64_t{sizeof(ODataArchiveEntry)} * index;
}

inline ODataArchiveEntry ReadEntry(uint8_t* base, uint32_t index) {
  ODataArchiveEntry entry;
  std::memcpy(&entry, EntryAddress(base, index), sizeof entry);
  return entry;
}

// The archive's size by its table of contents: entrySize * n + 64 + the sum of the entries' sizes,
// without wrapping. The entries must lie inside readable memory.
inline uint64_t ArchiveSize(uint8_t* base, const ODataArchiveTOC& toc) {
  uint64_t total = uint64_t{toc.entrySize} * toc.numFiles + kEntriesOffset;
  for (uint32_t i = 0; i < toc.numFiles; ++i) total += ReadEntry(base, i).size;
  return total;
}

}  // namespace archive
