// Directory handles: opendir copies the listing out of the transfer region; the rest works on the
// copy without any request.
#include <cstring>

#include "services/ofs/ofs.h"

namespace {

// The file system manager writes names in the 8.3 form padded with blanks; readers get the
// packed name: "NAME    .EXT" becomes "NAME.EXT", "README  .   " becomes "README", and the entries
// for the directory itself and its parent become "." and "..".
void Repack(char (&name)[16]) {
  name[sizeof name - 1] = '\0';
  if (name[0] == '.') {
    name[name[1] == '.' ? 2 : 1] = '\0';
    return;
  }
  size_t out = 0;
  for (size_t in = 0; name[in] != '\0'; ++in)
    if (name[in] != ' ') name[out++] = name[in];
  if (out > 0 && name[out - 1] == '.') --out;
  name[out] = '\0';
}

}  // namespace

OFS::dirent* OFSProxy::readdir(OFS::DIR* dir) {
  if (dir == nullptr || dir->current >= dir->count) return nullptr;
  OFS::dirent* entry = &dir->entries[dir->current++];
  if ((entry->attributes & ofs::kAttrAllFour) != ofs::kAttrAllFour) Repack(entry->name);
  return entry;
}

long OFSProxy::telldir(OFS::DIR* dir) { return dir == nullptr ? -1 : dir->current; }

void OFSProxy::seekdir(OFS::DIR* dir, long position) {
  if (dir == nullptr || position < 0) return;
  dir->current = position < dir->count ? static_cast<int32_t>(position) : dir->count;
}

void OFSProxy::rewinddir(OFS::DIR* dir) { seekdir(dir, 0); }

int OFSProxy::closedir(OFS::DIR* dir) {
  if (dir != nullptr) {
    delete[] dir->entries;
    delete dir;
  }
  return 0;
}
