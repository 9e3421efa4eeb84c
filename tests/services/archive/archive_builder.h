// Builds archive blocks for the tests: entries in the given order, data after the entries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "services/archive/data_archive.h"

namespace archivetest {

// One entry to build; its offset and size are worked out by BuildArchive().
struct EntrySpec {
  std::string kind;
  std::string name;  // 128 characters leave the field unterminated
  std::vector<uint8_t> data;
};

// Reserves the header and the whole entry table first, then appends each entry's data, so the
// block's current size is the next data offset. With one entry, data starts at 64 + 144 = 208.
inline std::vector<uint8_t> BuildArchive(const std::vector<EntrySpec>& entries) {
  std::vector<uint8_t> block(sizeof(ODataArchiveTOC) + entries.size() * sizeof(ODataArchiveEntry));
  ODataArchiveTOC toc{};
  std::memcpy(toc.magic, "ODAR", 4);
  toc.numFiles = static_cast<uint32_t>(entries.size());
  toc.entrySize = sizeof(ODataArchiveEntry);
  std::memcpy(block.data(), &toc, sizeof toc);
  for (size_t i = 0; i < entries.size(); ++i) {
    ODataArchiveEntry entry{};
    // A kind shorter than four characters stays padded with zeros, and a longer one is cut.
    std::memcpy(entry.kind, entries[i].kind.data(), std::min<size_t>(4, entries[i].kind.size()));
    std::memcpy(entry.name, entries[i].name.data(), std::min<size_t>(128, entries[i].name.size()));
    entry.offset = static_cast<uint32_t>(block.size());
    entry.size = static_cast<uint32_t>(entries[i].data.size());
    // The address is computed anew each time because the insert below may move the block's
    // storage.
    std::memcpy(block.data() + sizeof toc + i * sizeof entry, &entry, sizeof entry);
    block.insert(block.end(), entries[i].data.begin(), entries[i].data.end());
  }
  return block;
}

// The id is the block's address, so the vector must outlive it and must not be resized meanwhile.
inline ODataArchiveID IdOf(std::vector<uint8_t>& block) {
  return reinterpret_cast<ODataArchiveID>(block.data());
}

}  // namespace archivetest
