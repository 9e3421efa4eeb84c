// The file system client: files of the robot's storage medium ("/FC") through the file system
// manager ("FileSystemManager"). One process-wide OFSProxy sends one synchronous request per
// operation and moves file data through a 16 KB shared transfer region; the OFS functions forward
// to it. Failures return -1 (or null) and leave an OFS error number in LastErrNo().
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "services/ofs/ofs_records.h"

namespace OFS {

// OFS error numbers.
enum : int32_t {
  // The numbers index the text table in FSErrorMessage, so they run from 0 without gaps and a new
  // one needs its text at the same position.
  ofsSUCCESS = 0,
  ofsACCESS = 1,
  ofsALREADYINITIALIZED = 2,
  ofsBADCHAR = 3,
  ofsBADF = 4,
  ofsDRIVERFAIL = 5,
  ofsEXIST = 6,
  ofsFSMNOTFOUND = 7,
  ofsINTERNALFAIL = 8,
  ofsINVAL = 9,
  ofsINVALIDENTRYNAME = 10,
  ofsINVALIDFAT = 11,
  ofsISDIR = 12,
  ofsMESSAGEFAIL = 13,
  ofsMFILE = 14,
  ofsNAMETOOLONG = 15,
  ofsNOENT = 16,
  ofsNOMEDIA = 17,
  ofsNOSPC = 18,
  ofsNOTDIR = 19,
  ofsNOTINITIALIZED = 20,
  ofsNOTSUPPORTEDAPI = 21,
  ofsNOTSUPPORTEDFAT = 22,
  ofsNOTSUPPORTEDFORMAT = 23,
  ofsOVERFLOW = 24,
  ofsROBLOCK = 25,
  ofsROFS = 26,
  ofsSHAREDMEMORYFAIL = 27,
  ofsTIMEOUT = 28,
};

// OFSProxy::stat copies the reply's ofs::StatRecord over this byte for byte, so the two layouts
// must stay equal.
struct stat {
  uint32_t size;
  uint32_t word;
  uint8_t isDir;
  uint8_t pad[3];
};
static_assert(sizeof(stat) == 12);

using dirent = ofs::DirEntry;

// Made by opendir and released by closedir, which also frees entries. current is the index of the
// next entry to read and stays between 0 and count.
struct DIR {
  dirent* entries;
  int32_t count;
  int32_t current;
};

}  // namespace OFS

// Holds the transfer region and the file system manager's OID that the operations share. ready is
// 1 only while both are set up and the manager may attach the region.
class OFSProxy {
 public:
  OFSProxy() = default;
  ~OFSProxy();

  // Size 0 releases the region and also returns 1, but leaves the proxy not ready.
  [[nodiscard]] int initializeFileSystem(uint32_t size);  // 1 ready, 0 failed

  int open(const char* name, int32_t mode);
  [[nodiscard]] int close(int descriptor);
  int read(int descriptor, void* buffer, int length);
  int write(int descriptor, const void* buffer, int length);
  [[nodiscard]] int stat(const char* name, struct OFS::stat* out);
  int lseek(int descriptor, int offset, int whence);
  OFS::DIR* opendir(const char* name);
  // The entry returned lies in the DIR's own array, so it is valid until closedir and the caller
  // must not free it.
  OFS::dirent* readdir(OFS::DIR* dir);
  [[nodiscard]] int closedir(OFS::DIR* dir);
  long telldir(OFS::DIR* dir);
  void seekdir(OFS::DIR* dir, long position);
  void rewinddir(OFS::DIR* dir);
  [[nodiscard]] int mkdir(const char* name);
  [[nodiscard]] int rename(const char* oldName, const char* newName);
  [[nodiscard]] int unlink(const char* name);
  [[nodiscard]] int rmdir(const char* name);
  int unusedsize(const char* path);
  // in and a non-null out must each span 256 bytes, the size of ofs::FcntlRecord.
  int fcntl(const void* in, void* out);

  // A success need not clear the number, so it is meaningful only right after a failure.
  int32_t LastErrNo() const { return lastError; }
  static const char* FSErrorMessage(int32_t error);

 private:
  bool EnsureReady();
  int CheckPath(const char* name);
  bool Request(int32_t selector, const void* request, size_t size, void* reply, size_t replySize);
  int Fail(int32_t error);
  int Remove(const char* name, uint8_t isDir);
  int Transfer(int32_t selector, int descriptor, uint8_t* data, int length, bool toFile);

  MemoryRegionID memID = 0;
  uint8_t* base = nullptr;
  // Length of the region in bytes, and so the largest chunk Transfer moves at once.
  uint32_t size = 0;
  // -1 until the manager is found, and again after a failed Call.
  OID fsOID = -1;
  int32_t lastError = 0;
  uint8_t ready = 0;
};

namespace OFS {

OFSProxy* FileSystem();

int open(const char* name, int32_t mode, ...);
[[nodiscard]] int close(int descriptor);
int read(int descriptor, void* buffer, int length);
int write(int descriptor, const void* buffer, int length);
int lseek(int descriptor, int offset, int whence);
[[nodiscard]] int stat(const char* name, struct stat* out);
[[nodiscard]] int mkdir(const char* name, ...);
DIR* opendir(const char* name);
dirent* readdir(DIR* dir);
[[nodiscard]] int closedir(DIR* dir);
long telldir(DIR* dir);
void seekdir(DIR* dir, long position);
void rewinddir(DIR* dir);
int32_t LastErrNo();
const char* LastError();

bool UnsupportedFileNameFormat(const char* name);
int CheckAccess(const char* name);
// out needs strlen(in) + 1 bytes; only a to z change.
void UpcaseAll(const char* in, char* out);
void Canonicalize(const char* in, char* out);

}  // namespace OFS
