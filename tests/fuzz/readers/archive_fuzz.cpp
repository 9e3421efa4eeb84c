// The data archive against any block: Verify, and for a block it accepts every reader over every
// entry (names, kinds, sizes, offsets and the data itself), as a program reads an archive it
// loaded. The block ends where the input ends, so a read past the archive leaves the allocation.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/archive/data_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  if (!ODataArchive::Verify(block.data(), block.size())) return 0;
  const ODataArchiveID id = reinterpret_cast<ODataArchiveID>(block.data());
  const int files = ODataArchive::GetNumFiles(id);
  unsigned sum = 0;
  for (int i = -1; i <= files; ++i) {
    ODataArchive::GetMagic(id, i);
    const int32_t bytes = ODataArchive::GetSize(id, i);
    ODataArchive::GetOffset(id, i);
    const auto* entry = static_cast<const uint8_t*>(ODataArchive::GetData(id, i));
    if (entry != nullptr && bytes > 0) {
      for (int32_t b = 0; b < bytes; ++b) sum += entry[b];
      std::vector<uint8_t> copy(entry, entry + bytes);
      if (ODataArchive::SetData(id, i, copy.data()) != oSUCCESS) std::abort();  // an entry it has
    }
    if (const char* name = ODataArchive::GetName(id, i)) {
      const std::string text(name, strnlen(name, kArchiveNameSize));
      ODataArchive::Find(id, text.c_str());
      for (const char* kind : {"OSND", "OMTN", "WAVE", "MIDI", "LED", "SYN", "STT", "XX"}) {
        ODataArchive::Find(id, kind, text.c_str());
      }
    }
  }
  return static_cast<int>(sum & 0);
}
