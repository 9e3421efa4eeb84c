// The data archive file format: one block that holds several named data files behind a table of
// contents. The same bytes lie in memory and in the archive file, so this is the one definition of
// both. All words are little-endian.
//
//   offset 0            ODataArchiveTOC (64 bytes)
//   offset 64 + 144 i   ODataArchiveEntry i, for i in 0..numFiles-1
//   then                the entries' data, where each entry's offset says
//
// The archive's size is entrySize * numFiles + 64 + the sum of every entry's size.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kArchiveNameSize = 128;

struct ODataArchiveTOC {
  char magic[4];  // "ODAR"
  uint32_t reserved0;
  uint32_t numFiles;
  uint32_t entrySize;  // bytes per entry as counted in the archive size
  uint8_t reserved[48];
};
static_assert(sizeof(ODataArchiveTOC) == 64);
static_assert(offsetof(ODataArchiveTOC, magic) == 0);
static_assert(offsetof(ODataArchiveTOC, reserved0) == 4);
static_assert(offsetof(ODataArchiveTOC, numFiles) == 8);
static_assert(offsetof(ODataArchiveTOC, entrySize) == 12);
static_assert(offsetof(ODataArchiveTOC, reserved) == 16);

struct ODataArchiveEntry {
  char kind[4];                 // one of the seven tags below; three-letter tags end with a zero
  char name[kArchiveNameSize];  // NUL-terminated within the field
  uint32_t offset;              // of the data, from the start of the archive
  uint32_t size;                // bytes of data
  uint32_t reserved;
};
static_assert(sizeof(ODataArchiveEntry) == 144);
static_assert(offsetof(ODataArchiveEntry, kind) == 0);
static_assert(offsetof(ODataArchiveEntry, name) == 4);
static_assert(offsetof(ODataArchiveEntry, offset) == 132);
static_assert(offsetof(ODataArchiveEntry, size) == 136);
static_assert(offsetof(ODataArchiveEntry, reserved) == 140);

inline constexpr char kArchiveMagic[4] = {'O', 'D', 'A', 'R'};

// clang-format off
// The entry kinds an archive may hold, as the four bytes of the kind field.
inline constexpr char kArchiveKinds[][4] = {
    {'O', 'S', 'N', 'D'}, {'O', 'M', 'T', 'N'}, {'W', 'A', 'V', 'E'}, {'M', 'I', 'D', 'I'},
    {'L', 'E', 'D', '\0'}, {'S', 'Y', 'N', '\0'}, {'S', 'T', 'T', '\0'},
};
// clang-format on
