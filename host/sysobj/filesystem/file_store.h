// The storage medium behind the file system manager: a directory of the host ("the root") that
// stands for "/FC". Every name a client sends is canonicalised and must lie under "/FC"; it is then
// confined to the root: the root is held open, and every name is opened beneath that handle
// (beneath.h), so no component may lead outside it and no symbolic link is followed, not even one
// swapped in while a request is served. A name that would leave the root, or that ends in a link,
// is refused with ofsError[NOENT]; rename and remove act on such a link itself, never on what it
// names. Only regular files and folders are opened (anything else: ofsError[ACCESS]), so a FIFO
// placed in the root cannot stop the manager.
//
// Descriptors belong to the client that opened them; another client's descriptor is ofsError[BADF].
// All results are OFS error numbers (0 success).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/sysobj/filesystem/beneath.h"
#include "runtime/types.h"
#include "services/ofs/ofs_records.h"

namespace host::sysobj::filesystem {

class FileStore {
 public:
  // The root is opened here; HasRoot says whether that worked (errno tells why when it did not).
  explicit FileStore(const std::string& root, Resolver resolver = AvailableResolver());
  ~FileStore();
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  bool HasRoot() const { return rootFd_.Valid(); }

  // The host path of an "/FC" name, or an empty string when the name is not one.
  std::string HostPath(const char* name) const;

  [[nodiscard]] int32_t Open(OID client, const char* name, int32_t mode, int32_t* descriptor);
  [[nodiscard]] int32_t Close(OID client, int32_t descriptor);
  [[nodiscard]] int32_t Read(OID client, int32_t descriptor, uint8_t* data, uint32_t length,
                             int32_t* count);
  [[nodiscard]] int32_t Write(OID client, int32_t descriptor, const uint8_t* data, uint32_t length,
                              int32_t* count);
  [[nodiscard]] int32_t Lseek(OID client, int32_t descriptor, int32_t offset, int32_t whence,
                              int32_t* position);
  [[nodiscard]] int32_t Stat(const char* name, ofs::StatRecord* out);
  // Lists a directory into room for at most capacity entries.
  [[nodiscard]] int32_t List(const char* name, ofs::DirEntry* out, uint32_t capacity,
                             int32_t* count);
  [[nodiscard]] int32_t Mkdir(const char* name);
  [[nodiscard]] int32_t Rename(const char* oldName, const char* newName);
  [[nodiscard]] int32_t Remove(const char* name, bool directory);
  [[nodiscard]] int32_t UnusedSize(const char* name, int32_t* size);
  void CloseAllOf(OID client);

 private:
  struct OpenFile {
    OID client;
    int fd;
  };
  // Where a name lives: the folder holding its last component, opened beneath the root, and that
  // component ("." for the root itself).
  struct Place {
    Descriptor folder;
    std::string leaf;
    bool IsRoot() const { return leaf == "."; }
  };
  [[nodiscard]] int32_t Lookup(OID client, int32_t descriptor, int* fd) const;
  // The name's path below the root ("" for the root); false when the name is not on the medium.
  static bool MediumPath(const char* name, std::string* path);
  [[nodiscard]] int32_t Locate(const char* name, Place* place) const;
  [[nodiscard]] int32_t OpenLeaf(const Place& place, int32_t mode, int* fd) const;

  std::string root_;
  Descriptor rootFd_;
  Resolver resolver_;
  std::map<int32_t, OpenFile> open_;
};

// An OFS error number for a host errno.
[[nodiscard]] int32_t ErrorOf(int error);
// The 8.3 form of a directory entry name (blank-padded), or false when the name has no such form.
bool ShortName(const std::string& name, char (&out)[16]);

}  // namespace host::sysobj::filesystem
