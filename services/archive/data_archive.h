// ODataArchive: static functions over data archives (the format is in data_archive_records.h).
// An archive is named by its id, the address of its table of contents. Verify checks an archive
// block of known size; the other functions trust that the id names an archive that Verify has
// accepted, check its magic first and answer as documented when it is wrong (or the id is 0).
// Entry names are never read past their 128-byte field.
//
// Two process-wide registries, made on first use and never destroyed:
// ODataArchiveIDRegigryInstance() holds archives whose memory region goes with them (deleting the
// archive deletes the region); ODataArchiveIDRegigryInstance2() holds the archives registered with
// New. No function here adds to the first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/status.h"
#include "services/archive/data_archive_id_registry.h"
#include "services/archive/data_archive_records.h"

class ODataArchive {
 public:
  // True when the magic is "ODAR", every entry's kind is one of the seven tags, every entry's data
  // lies inside the block and size is exactly the archive's size. Nothing past size is read.
  static bool Verify(const void* toc, size_t size);

  // Registers the archive at address, held by memory region regionID, in the second registry:
  // 0 and *id the address; 4109 when 32 archives are registered; 2 when the registry has no list.
  [[nodiscard]] static OStatus New(MemoryRegionID regionID, void* address, ODataArchiveID* id);
  // Unregisters: from the first registry deleting its region (4 when that fails), else from the
  // second; 0, or 4 when neither knows the id.
  [[nodiscard]] static OStatus Delete(ODataArchiveID id);

  // The index of the first entry with the name, or -1 (also for a wrong magic or no entries).
  static int Find(ODataArchiveID id, const char* name);
  // Kind "OSND" finds the first "WAVE" entry with the name, else the first "MIDI" one; any other
  // kind the first entry of that kind with the name. -1 when none or the magic is wrong.
  static int Find(ODataArchiveID id, const char* kind, const char* name);
  static int GetNumFiles(ODataArchiveID id);  // -1 for a wrong magic
  // From the first registry, else the second, else 0.
  static MemoryRegionID GetMemoryRegionID(ODataArchiveID id);

  // The entry's kind word, size or offset; -1 for a wrong magic or an index not in 0..n-1.
  static int32_t GetMagic(ODataArchiveID id, int index);
  static int32_t GetSize(ODataArchiveID id, int index);
  static int32_t GetOffset(ODataArchiveID id, int index);
  // The entry's name or data (archive start + offset); null for a wrong magic or a bad index.
  static const char* GetName(ODataArchiveID id, int index);
  static void* GetData(ODataArchiveID id, int index);
  // Copies the entry's size in bytes from data into the entry's data: 0, or 4 for a wrong magic or
  // a bad index.
  [[nodiscard]] static OStatus SetData(ODataArchiveID id, int index, const void* data);

  // Writes the archive to the file path: 0 written; 4 wrong magic; 2 the file could not be made or
  // not every byte was written. An existing file is first renamed to the path with its last
  // character replaced by '~'; the backup is removed after a full write and restored after a
  // short one, and a short write to a new file removes that file.
  [[nodiscard]] static OStatus Save(ODataArchiveID id, const char* path);

  static ODataArchiveIDRegistry& ODataArchiveIDRegigryInstance();
  static ODataArchiveIDRegistry& ODataArchiveIDRegigryInstance2();
};
