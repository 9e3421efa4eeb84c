// The OFS functions: each forwards to the process-wide proxy.
#include "services/ofs/ofs.h"

// Returns static text that the caller must not free. Each text is wrapped in terminal colour
// sequences, which end up in any log it is written to.
const char* OFSProxy::FSErrorMessage(int32_t error) {
#define OFS_TEXT(t) "\x1b[32m" t "\x1b[0m"
  // The position is the error number: entry 6 is the text of ofsEXIST. Inserting a text in the
  // middle would shift the ones after it.
  static const char* const kTexts[] = {
      OFS_TEXT("ofsSUCCESS"),
      OFS_TEXT("ofsError[ACCESS]"),
      OFS_TEXT("ofsError[ALREADYINITIALIZED]"),
      OFS_TEXT("ofsError[BADCHAR]"),
      OFS_TEXT("ofsError[BADF]"),
      OFS_TEXT("ofsError[DRIVERFAIL]"),
      OFS_TEXT("ofsError[EXIST]"),
      OFS_TEXT("ofsError[FSMNOTFOUND]"),
      OFS_TEXT("ofsError[INTERNALFAIL]"),
      OFS_TEXT("ofsError[INVAL]"),
      OFS_TEXT("ofsError[INVALIDENTRYNAME]"),
      OFS_TEXT("ofsError[INVALIDFAT]"),
      OFS_TEXT("ofsError[ISDIR]"),
      OFS_TEXT("ofsError[MESSAGEFAIL]"),
      OFS_TEXT("ofsError[MFILE]"),
      OFS_TEXT("ofsError[NAMETOOLONG]"),
      OFS_TEXT("ofsError[NOENT]"),
      OFS_TEXT("ofsError[NOMEDIA]"),
      OFS_TEXT("ofsError[NOSPC]"),
      OFS_TEXT("ofsError[NOTDIR]"),
      OFS_TEXT("ofsError[NOTINITIALIZED]"),
      OFS_TEXT("ofsError[NOTSUPPORTEDAPI]"),
      OFS_TEXT("ofsError[NOTSUPPORTEDFAT]"),
      OFS_TEXT("ofsError[NOTSUPPORTEDFORMAT]"),
      OFS_TEXT("ofsError[OVERFLOW]"),
      OFS_TEXT("ofsError[ROBLOCK]"),
      OFS_TEXT("ofsError[ROFS]"),
      OFS_TEXT("ofsError[SHAREDMEMORYFAIL]"),
      OFS_TEXT("ofsError[TIMEOUT]"),
  };
  static const char* const kUnknown = OFS_TEXT("Sorry, Unknown Error Code of OFS...");
#undef OFS_TEXT
  // The table has 29 texts, so 0 to 28 are looked up, while -1 or 29 gives the unknown text. The
  // check matters because lastError can be a status taken unchanged from the file system manager's
  // reply.
  if (error < 0 || error >= static_cast<int32_t>(sizeof kTexts / sizeof kTexts[0])) return kUnknown;
  return kTexts[error];
}

namespace OFS {

// Made on first use and never destroyed: the platform runs no exit functions, so the transfer
// region lives as long as the object.
OFSProxy* FileSystem() {
  // Constructing the proxy makes no kernel call; the region and the manager are set up by the
  // first operation that needs them.
  static OFSProxy* instance = new OFSProxy;
  return instance;
}

// Arguments after mode are accepted for callers that pass them, but are not read.
int open(const char* name, int32_t mode, ...) { return FileSystem()->open(name, mode); }
int close(int descriptor) { return FileSystem()->close(descriptor); }
int read(int descriptor, void* buffer, int length) {
  return FileSystem()->read(descriptor, buffer, length);
}
int write(int descriptor, const void* buffer, int length) {
  return FileSystem()->write(descriptor, buffer, length);
}
int lseek(int descriptor, int offset, int whence) {
  return FileSystem()->lseek(descriptor, offset, whence);
}
// The struct keyword is needed because the function stat hides the type of the same name.
int stat(const char* name, struct stat* out) { return FileSystem()->stat(name, out); }
int mkdir(const char* name, ...) { return FileSystem()->mkdir(name); }
DIR* opendir(const char* name) { return FileSystem()->opendir(name); }
dirent* readdir(DIR* dir) { return FileSystem()->readdir(dir); }
int closedir(DIR* dir) { return FileSystem()->closedir(dir); }
long telldir(DIR* dir) { return FileSystem()->telldir(dir); }
void seekdir(DIR* dir, long position) { FileSystem()->seekdir(dir, position); }
void rewinddir(DIR* dir) { FileSystem()->rewinddir(dir); }
// There is one error number for the whole process, so a later failure from any caller replaces it.
int32_t LastErrNo() { return FileSystem()->LastErrNo(); }
const char* LastError() { return OFSProxy::FSErrorMessage(LastErrNo()); }

}  // namespace OFS
