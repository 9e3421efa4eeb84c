// The storage medium behind the file system manager: a directory of the host ("the root") that
// stands for "/FC". Every name a client sends is canonicalised and must lie under "/FC"; it is then
// confined to the root: no component may lead outside it, symbolic links are not followed, and a
// name that would leave the root is refused with ofsError[NOENT].
//
// Descriptors belong to the client that opened them; another client's descriptor is ofsError[BADF].
// All results are OFS error numbers (0 success).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/types.h"
#include "services/ofs/ofs_records.h"

namespace host::sysobj::filesystem {

class FileStore {
 public:
  explicit FileStore(const std::string& root);
  ~FileStore();

  // The host path of an "/FC" name, or an empty string when the name is not one.
  std::string HostPath(const char* name) const;

  int32_t Open(OID client, const char* name, int32_t mode, int32_t* descriptor);
  int32_t Close(OID client, int32_t descriptor);
  int32_t Read(OID client, int32_t descriptor, uint8_t* data, uint32_t length, int32_t* count);
  int32_t Write(OID client, int32_t descriptor, const uint8_t* data, uint32_t length,
                int32_t* count);
  int32_t Lseek(OID client, int32_t descriptor, int32_t offset, int32_t whence, int32_t* position);
  int32_t Stat(const char* name, ofs::StatRecord* out);
  // Lists a directory into room for at most capacity entries.
  int32_t List(const char* name, ofs::DirEntry* out, uint32_t capacity, int32_t* count);
  int32_t Mkdir(const char* name);
  int32_t Rename(const char* oldName, const char* newName);
  int32_t Remove(const char* name, bool directory);
  int32_t UnusedSize(const char* name, int32_t* size);
  void CloseAllOf(OID client);

 private:
  struct OpenFile {
    OID client;
    int fd;
  };
  int32_t Lookup(OID client, int32_t descriptor, int* fd) const;
  std::string Confined(const char* name, int32_t* error) const;

  std::string root_;
  std::map<int32_t, OpenFile> open_;
};

// An OFS error number for a host errno.
int32_t ErrorOf(int error);
// The 8.3 form of a directory entry name (blank-padded), or false when the name has no such form.
bool ShortName(const std::string& name, char (&out)[16]);

}  // namespace host::sysobj::filesystem
