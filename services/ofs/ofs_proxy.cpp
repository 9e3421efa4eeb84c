/*
 * Carries out the file system client's operations by filling a request record, sending it to the
 * file system manager with Request and passing a nonzero reply status on through lastError. Being
 * ready takes a shared transfer region and a manager allowed to attach it; initializeFileSystem
 * sets up both, and EnsureReady runs it on demand. Transfer moves file data through the region
 * chunk by chunk, and opendir copies a listing out of it. The operations share that region, so one
 * must be done with its contents before the next begins.
 */
#include <cstring>
#include <initializer_list>
#include <new>

#include "runtime/kernel/kernel_calls.h"
#include "services/ofs/ofs.h"

namespace {

constexpr uint32_t kShareAccess = 2;
constexpr int32_t kOneObject = 0;

// strncpy fills the rest of the field with zeros, so no stale bytes travel in the request; the
// last byte is set because strncpy adds no NUL to a name that fills the field.
void CopyName(char (&field)[ofs::kNameSize], const char* name) {
  std::strncpy(field, name, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

// The longest name accepted has 127 characters, which leaves room for the NUL in the 128-byte
// field.
bool TooLong(const char* name) { return strnlen(name, ofs::kNameSize) >= ofs::kNameSize; }

}  // namespace

OFSProxy::~OFSProxy() {
  if (memID != 0) (void)initializeFileSystem(0);  // size 0 only gives the region back
}

int OFSProxy::initializeFileSystem(uint32_t newSize) {
  // Cleared first, so that every failing path below leaves the proxy not ready.
  ready = 0;
  lastError = 0;
  // With an unchanged size the region is kept and only the manager is looked up again, which is
  // what happens after a failed Request.
  if (newSize != size) {
    if (memID != 0) {
      // The old region is dropped either way: a new one, or none, takes its place.
      (void)DeleteSharedMemoryRegion(memID);
      memID = 0;
      base = nullptr;
      size = 0;
      // The manager was allowed to attach the old region only. Forgetting it forces the permission
      // step for the new one.
      fsOID = -1;
    }
    if (newSize == 0) return 1;
    void* address = nullptr;
    if (NewSharedMemoryRegion(newSize, kShareAccess, &memID, &address) != 0) {
      lastError = OFS::ofsSHAREDMEMORYFAIL;
      memID = 0;
      base = nullptr;
      return 0;
    }
    base = static_cast<uint8_t*>(address);
    size = newSize;
  }
  if (base != nullptr) std::memset(base, 0, size);
  // A known OID means that this manager has already been allowed to attach this region.
  if (fsOID != -1) {
    ready = 1;
    return 1;
  }
  OServiceEntry found;
  if (Find("FileSystemManager", &found) != 0) {
    lastError = OFS::ofsFSMNOTFOUND;
  } else {
    fsOID = found.oid;
    // The transfer region carries file contents: only the file system manager may attach it.
    if (AllowToAttachMemoryRegion(memID, kOneObject, fsOID, 0) == 0) {
      ready = 1;
      return 1;
    }
    lastError = OFS::ofsSHAREDMEMORYFAIL;
  }
  // The region stays, so the next attempt repeats just the lookup and the permission.
  fsOID = -1;
  return 0;
}

bool OFSProxy::EnsureReady() { return ready || initializeFileSystem(ofs::kTransferSize) == 1; }

// Returns -1 so that a caller can record the error and leave in one statement.
int OFSProxy::Fail(int32_t error) {
  lastError = error;
  return -1;
}

// The checks every path operation makes before it talks to the file system manager.
int OFSProxy::CheckPath(const char* name) {
  // Null is ruled out first because the checks below read the string.
  if (name == nullptr) return Fail(OFS::ofsNOENT);
  if (OFS::UnsupportedFileNameFormat(name)) return Fail(OFS::ofsBADCHAR);
  if (OFS::CheckAccess(name) != 0) return Fail(OFS::ofsNOENT);
  // initializeFileSystem has already set lastError here, so Fail is not used.
  if (!EnsureReady()) return -1;
  if (TooLong(name)) return Fail(OFS::ofsNAMETOOLONG);
  return 0;
}

// One request. A failed Call forgets the file system manager so the next operation finds it again.
bool OFSProxy::Request(int32_t selector, const void* request, size_t requestSize, void* reply,
                       size_t replySize) {
  if (Call({fsOID, selector}, request, requestSize, reply, replySize) != 0) {
    lastError = OFS::ofsMESSAGEFAIL;
    fsOID = -1;
    // Makes the next EnsureReady run initializeFileSystem; the failed request itself is not
    // repeated.
    ready = 0;
    return false;
  }
  return true;
}

int OFSProxy::open(const char* name, int32_t mode) {
  if (CheckPath(name) != 0) return -1;
  // Names the region and its size to the manager, since read and write requests carry only a
  // descriptor and a length.
  ofs::OpenRequest request{{}, mode, memID, size};
  CopyName(request.name, name);
  // The descriptor starts at -1, so a success status without a valid descriptor is caught below.
  ofs::OpenReply reply{0, -1};
  if (!Request(ofs::kSelectorOpen, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  if (reply.descriptor < 0) return Fail(OFS::ofsINTERNALFAIL);
  return reply.descriptor;
}

int OFSProxy::close(int descriptor) {
  if (!EnsureReady()) return -1;
  ofs::DescriptorRequest request{descriptor};
  ofs::StatusOnlyReply reply{0};
  if (!Request(ofs::kSelectorClose, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return 0;
}

int OFSProxy::read(int descriptor, void* buffer, int length) {
  if (!EnsureReady()) return -1;
  if (descriptor < 0) return Fail(OFS::ofsBADF);
  // Checked before the buffer, so a null buffer is accepted when there is nothing to move.
  if (length == 0) return 0;
  if (buffer == nullptr) return Fail(OFS::ofsINVAL);
  return Transfer(ofs::kSelectorRead, descriptor, static_cast<uint8_t*>(buffer), length, false);
}

int OFSProxy::write(int descriptor, const void* buffer, int length) {
  if (!EnsureReady()) return -1;
  if (descriptor < 0) return Fail(OFS::ofsBADF);
  if (length == 0) return 0;
  if (buffer == nullptr) return Fail(OFS::ofsINVAL);
  // The const_cast relies on Transfer only reading from data when toFile is true.
  return Transfer(ofs::kSelectorWrite, descriptor,
                  const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), length, true);
}

// Moves the data chunk by chunk through the transfer region. A reply that claims more bytes than
// the chunk asked for is refused: copying them would overrun the caller's buffer.
int OFSProxy::Transfer(int32_t selector, int descriptor, uint8_t* data, int length, bool toFile) {
  if (length < 0) return Fail(OFS::ofsINVAL);
  int total = 0;
  while (total < length) {
    // With a region of 16384 bytes, a length of 40000 goes out as chunks of 16384, 16384 and 7232.
    uint32_t chunk =
        static_cast<uint32_t>(length - total) < size ? static_cast<uint32_t>(length - total) : size;
    if (toFile) std::memcpy(base, data + total, chunk);
    ofs::TransferRequest request{descriptor, 0, chunk};
    ofs::CountReply reply{0, 0};
    // A failure in a later chunk returns -1 as well, and the bytes already moved are not reported.
    if (!Request(selector, &request, sizeof request, &reply, sizeof reply)) return -1;
    if (reply.status != 0) return Fail(reply.status);
    if (reply.count < 0 || static_cast<uint32_t>(reply.count) > chunk)
      return Fail(OFS::ofsOVERFLOW);
    if (!toFile) std::memcpy(data + total, base, static_cast<size_t>(reply.count));
    total += reply.count;
    // A short count ends the transfer with a partial total: if 40000 bytes are asked for and the
    // counts are 16384 and 3616, the result is 20000. This also stops the loop on a count of 0.
    if (static_cast<uint32_t>(reply.count) != chunk) break;
  }
  return total;
}

int OFSProxy::stat(const char* name, struct OFS::stat* out) {
  if (out == nullptr) return Fail(OFS::ofsINVAL);
  if (CheckPath(name) != 0) return -1;
  ofs::NameRequest request{};
  CopyName(request.name, name);
  ofs::StatReply reply{};
  if (!Request(ofs::kSelectorStat, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  std::memcpy(out, &reply.stat, sizeof *out);
  return 0;
}

int OFSProxy::lseek(int descriptor, int offset, int whence) {
  // Descriptor, offset and whence are not checked here; the manager's status decides.
  if (!EnsureReady()) return -1;
  ofs::LseekRequest request{descriptor, offset, whence};
  ofs::PositionReply reply{0, 0};
  if (!Request(ofs::kSelectorLseek, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return reply.value;
}

OFS::DIR* OFSProxy::opendir(const char* name) {
  if (CheckPath(name) != 0) return nullptr;
  ofs::OpendirRequest request{{}, memID, size, {0, 0}};
  CopyName(request.name, name);
  ofs::OpendirReply reply{0, 0, 0, 0};
  if (!Request(ofs::kSelectorOpendir, &request, sizeof request, &reply, sizeof reply))
    return nullptr;
  if (reply.status != 0) {
    lastError = reply.status;
    return nullptr;
  }
  // The listing lies in the transfer region; a count that does not fit there is refused.
  if (reply.count < 0 || static_cast<uint64_t>(reply.count) * sizeof(OFS::dirent) > size) {
    // Entries take 24 bytes, so a 16384-byte region holds up to 682 of them; 683 would need 16392
    // bytes.
    lastError = OFS::ofsOVERFLOW;
    return nullptr;
  }
  auto* dir = new (std::nothrow) OFS::DIR{nullptr, reply.count, 0};
  // An empty directory still gets a handle, with count 0, so that null from opendir always means
  // failure.
  auto* entries = new (std::nothrow) OFS::dirent[reply.count > 0 ? reply.count : 1];
  if (dir == nullptr || entries == nullptr) {
    // Deleting null does nothing, so this covers either allocation failing.
    delete dir;
    delete[] entries;
    lastError = OFS::ofsINTERNALFAIL;
    return nullptr;
  }
  // Copied because the next read, write or opendir reuses the region while the caller still holds
  // the handle.
  std::memcpy(entries, base, sizeof(OFS::dirent) * static_cast<size_t>(reply.count));
  dir->entries = entries;
  return dir;
}

int OFSProxy::mkdir(const char* name) {
  if (CheckPath(name) != 0) return -1;
  ofs::NameRequest request{};
  CopyName(request.name, name);
  ofs::StatusOnlyReply reply{0};
  if (!Request(ofs::kSelectorMkdir, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return 0;
}

int OFSProxy::rename(const char* oldName, const char* newName) {
  // Each check covers both names before the next kind begins, so a null newName is reported ahead
  // of a bad character in oldName.
  for (const char* name : {oldName, newName})
    if (name == nullptr) return Fail(OFS::ofsNOENT);
  for (const char* name : {oldName, newName})
    if (OFS::UnsupportedFileNameFormat(name)) return Fail(OFS::ofsBADCHAR);
  for (const char* name : {oldName, newName})
    if (OFS::CheckAccess(name) != 0) return Fail(OFS::ofsNOENT);
  if (!EnsureReady()) return -1;
  if (TooLong(oldName) || TooLong(newName)) return Fail(OFS::ofsNAMETOOLONG);
  ofs::RenameRequest request{};
  CopyName(request.oldName, oldName);
  CopyName(request.newName, newName);
  ofs::StatusOnlyReply reply{0};
  if (!Request(ofs::kSelectorRename, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return 0;
}

// Files and directories share one request; isDir tells the manager which of the two the caller
// means to remove.
int OFSProxy::Remove(const char* name, uint8_t isDir) {
  if (CheckPath(name) != 0) return -1;
  ofs::RemoveRequest request{};
  CopyName(request.name, name);
  request.isDir = isDir;
  ofs::StatusOnlyReply reply{0};
  if (!Request(ofs::kSelectorRemove, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return 0;
}

int OFSProxy::unlink(const char* name) { return Remove(name, 0); }
int OFSProxy::rmdir(const char* name) { return Remove(name, 1); }

int OFSProxy::unusedsize(const char* path) {
  // Does not go through CheckPath, so the path's characters are not checked here.
  if (path == nullptr) return Fail(OFS::ofsNOENT);
  if (!EnsureReady()) return -1;
  if (TooLong(path)) return Fail(OFS::ofsNAMETOOLONG);
  ofs::NameRequest request{};
  CopyName(request.name, path);
  ofs::PositionReply reply{0, 0};
  if (!Request(ofs::kSelectorUnusedSize, &request, sizeof request, &reply, sizeof reply)) return -1;
  if (reply.status != 0) return Fail(reply.status);
  return reply.value;
}

int OFSProxy::fcntl(const void* in, void* out) {
  if (in == nullptr) return Fail(OFS::ofsNOENT);
  if (!EnsureReady()) return -1;
  ofs::FcntlRecord request;
  std::memcpy(&request, in, sizeof request);
  ofs::FcntlRecord reply{};
  if (!Request(ofs::kSelectorFcntl, &request, sizeof request, &reply, sizeof reply)) return -1;
  // The reply has no separate status word, so 0 means only that the Call succeeded; any result is
  // in the bytes copied to out.
  if (out != nullptr) std::memcpy(out, &reply, sizeof reply);
  return 0;
}
