// ODataArchive::Save: the archive block written to a file through the file system client, never
// leaving the path with a half-written archive: an existing file is kept as a backup until every
// byte is written.
#include <climits>
#include <cstring>

#include "services/archive/archive_view.h"
#include "services/archive/data_archive.h"
#include "services/ofs/ofs.h"

namespace {

constexpr int32_t kSaveMode = ofs::kWrite | ofs::kCreate | ofs::kExclusive;
static_assert(kSaveMode == 0x501);

// The backup of "/FC/A.ODA" is "/FC/A.OD~". False when the path has no last character or is too
// long for the file system (then no backup can be made, nor the file opened).
bool BackupName(const char* path, char (&backup)[ofs::kNameSize]) {
  size_t length = strnlen(path, ofs::kNameSize);
  if (length == 0 || length >= ofs::kNameSize) return false;
  std::memcpy(backup, path, length + 1);
  backup[length - 1] = '~';
  return true;
}

// Opens the path for a new file, moving an existing file aside to backup first. The descriptor, or
// -1 with the path as it was. *backedUp says whether a backup now holds the old file.
int OpenFresh(const char* path, char (&backup)[ofs::kNameSize], bool* backedUp) {
  *backedUp = false;
  int descriptor = OFS::open(path, kSaveMode);
  if (descriptor >= 0) return descriptor;
  if (!BackupName(path, backup)) return -1;
  *backedUp = OFS::FileSystem()->rename(path, backup) == 0;
  descriptor = OFS::open(path, kSaveMode);
  if (descriptor < 0 && *backedUp) {
    // The old file must not stay under the backup name alone; should the rename fail it is kept
    // under that name all the same, and the failed open is reported.
    (void)OFS::FileSystem()->rename(backup, path);
    *backedUp = false;
  }
  return descriptor;
}

}  // namespace

OStatus ODataArchive::Save(ODataArchiveID id, const char* path) {
  if (id == 0) return oINVALID_ARG;
  uint8_t* base = archive::Base(id);
  ODataArchiveTOC toc = archive::ReadTOC(base);
  if (!archive::MagicIsRight(toc)) return oINVALID_ARG;
  if (path == nullptr) return oFAIL;
  uint64_t total = archive::ArchiveSize(base, toc);
  if (total > INT_MAX) return oFAIL;  // more than one write can carry

  char backup[ofs::kNameSize];
  bool backedUp = false;
  int descriptor = OpenFresh(path, backup, &backedUp);
  if (descriptor < 0) return oFAIL;
  int written = OFS::write(descriptor, base, static_cast<int>(total));
  // Every byte went to the file system manager with the write; the close only frees the descriptor.
  (void)OFS::close(descriptor);

  // The clean-ups below keep what they cannot remove: at worst a backup stays beside a whole new
  // file, or the old file stays under the backup name, and the result says what the write did.
  if (written == static_cast<int>(total)) {
    if (backedUp) (void)OFS::FileSystem()->unlink(backup);
    return oSUCCESS;
  }
  // A short write: the old file comes back, or the partial new one goes.
  if (backedUp) {
    (void)OFS::FileSystem()->rename(backup, path);
  } else {
    (void)OFS::FileSystem()->unlink(path);
  }
  return oFAIL;
}
