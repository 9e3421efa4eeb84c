/*
 * Carries out file and folder requests against a host folder that stands for the medium /FC. A
 * call that takes a name goes through Locate, which strips the medium, opens the parent folder and
 * leaves the last component for the system call that follows. Open files sit in one map from
 * descriptor number to owning client and host descriptor, and Lookup checks the owner before a
 * file is read, written, moved or closed. ErrorOf turns host errors into the codes clients know.
 * The methods take no lock around the map.
 */
#include "host/sysobj/filesystem/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/common/posix_call.h"
#include "services/ofs/ofs.h"

namespace host::sysobj::filesystem {

namespace {

constexpr int kMaxOpenPerClient = 32;
constexpr char kMedium[] = "/FC";

// An access value other than write or read-write falls to the default and opens for reading. The
// other bits are added independently, so write with create and truncate gives O_WRONLY | O_CREAT |
// O_TRUNC.
int HostFlags(int32_t mode) {
  int flags = 0;
  switch (mode & ofs::kAccessMask) {
    case ofs::kWrite: flags = O_WRONLY; break;
    case ofs::kReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  if (mode & ofs::kAppend) flags |= O_APPEND;
  if (mode & ofs::kCreate) flags |= O_CREAT;
  if (mode & ofs::kTruncate) flags |= O_TRUNC;
  if (mode & ofs::kExclusive) flags |= O_EXCL;
  return flags;
}

// A host path inside the root never follows a link; O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer (it is refused once open, and dropped for a regular file).
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// One entry of a listing: the short form of the name, or the name as written, marked so the
// client leaves it alone, when it has none.
void Describe(const std::string& name, int32_t index, bool isDir, ofs::DirEntry* entry) {
  *entry = {};
  entry->word = index;
  if (ShortName(name, entry->name)) {
    entry->attributes = isDir ? 0x10 : 0x20;
  } else {
    std::snprintf(entry->name, sizeof entry->name, "%s", name.c_str());
    entry->attributes = ofs::kAttrAllFour | (isDir ? 0x10 : 0x20);
  }
}

}  // namespace

// Links are refused with ELOOP by the opens, and sharing a case with ENOENT makes them look like
// missing names to a client. ENOTEMPTY shares one with EEXIST, so removing a folder that still has
// entries answers ofsEXIST. A host error without a case of its own becomes ofsDRIVERFAIL.
int32_t ErrorOf(int error) {
  switch (error) {
    case 0: return OFS::ofsSUCCESS;
    case EACCES:
    case EPERM: return OFS::ofsACCESS;
    case EBADF: return OFS::ofsBADF;
    case EEXIST:
    case ENOTEMPTY: return OFS::ofsEXIST;
    case EINVAL: return OFS::ofsINVAL;
    case EISDIR: return OFS::ofsISDIR;
    case EMFILE:
    case ENFILE: return OFS::ofsMFILE;
    case ENAMETOOLONG: return OFS::ofsNAMETOOLONG;
    case ENOENT:
    case ELOOP: return OFS::ofsNOENT;
    case ENOSPC: return OFS::ofsNOSPC;
    case ENOTDIR: return OFS::ofsNOTDIR;
    case EROFS: return OFS::ofsROFS;
    default: return OFS::ofsDRIVERFAIL;
  }
}

// Pads a name to eight characters, a dot and three more: "README.TXT" becomes "README  .TXT", and
// "MAKEFILE" gets a dot and three spaces. Twelve characters and the terminator fit the 16 bytes.
// False leaves the buffer zeroed, and the caller has to supply a name itself.
bool ShortName(const std::string& name, char (&out)[16]) {
  std::memset(out, 0, sizeof out);
  if (name == "." || name == "..") {
    std::snprintf(out, sizeof out, "%-11s", name.c_str());
    return true;
  }
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The split is at the last dot, so "A.B.C" has the base "A.B" and is refused for its inner dot,
  // while ".profile" is refused for its empty base.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || base.find('.') != std::string::npos)
    return false;
  std::snprintf(out, sizeof out, "%-8s.%-3s", base.c_str(), ext.c_str());
  return true;
}

FileStore::FileStore(const std::string& root, Resolver resolver) : resolver_(resolver) {
  char resolved[PATH_MAX];
  // A root that cannot be resolved is opened as written; its open then tells why.
  root_ = QBX_POSIX_TRY_FAILS_AS(realpath(root.c_str(), resolved), nullptr) ? resolved : root;
  // Requests resolve names from this handle and not from the text of root_, so they keep to the
  // same folder even if it is renamed while the program runs.
  rootFd_ = Descriptor(QBX_POSIX_CALL(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
}

// Closes what clients left open; the map holds plain numbers that do not close themselves.
FileStore::~FileStore() {
  // Not a structured binding: clang 14 lets no lambda (the wrapper's) capture one.
  for (auto& entry : open_) QBX_POSIX_CALL(::close(entry.second.fd));
}

// Gives the path relative to the medium, empty for the medium itself. False means the name is on
// no medium served here.
bool FileStore::MediumPath(const char* name, std::string* path) {
  // The bounded length check comes first: a name without a terminator within kNameSize bytes must
  // not reach Canonicalize.
  size_t n = strnlen(name, ofs::kNameSize);
  if (n >= ofs::kNameSize) return false;
  char canonical[ofs::kNameSize + 2];
  OFS::Canonicalize(name, canonical);
  std::string c = canonical;
  if (c == kMedium) {
    path->clear();
    return true;
  }
  // sizeof counts the terminator, so it is 4, the length of "/FC/". "/FC/A/B" therefore leaves
  // "A/B", and "/FCX/A" does not match.
  if (c.compare(0, sizeof kMedium, std::string(kMedium) + "/") != 0) return false;
  *path = c.substr(sizeof kMedium);
  return true;
}

std::string FileStore::HostPath(const char* name) const {
  std::string path;
  if (!MediumPath(name, &path)) return "";
  return path.empty() ? root_ : root_ + "/" + path;
}

// Splits at the last slash: "A/B/C.TXT" gives the folder "A/B" and the leaf "C.TXT"; "C.TXT" gives
// the empty folder, which is the root; the medium itself gives the leaf ".". The leaf need not
// exist, as Open and Mkdir may create it. The open handle ties the caller's next step to this very
// folder, even if its path changes in between.
int32_t FileStore::Locate(const char* name, Place* place) const {
  std::string path;
  if (!MediumPath(name, &path) || !HasRoot()) return OFS::ofsNOENT;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  place->leaf = path.empty() ? "." : path.substr(slash == std::string::npos ? 0 : slash + 1);
  place->folder =
      Descriptor(OpenBeneath(rootFd_.Get(), folder, O_PATH | O_DIRECTORY, 0, resolver_));
  return place->folder.Valid() ? 0 : ErrorOf(errno);
}

// Another client's descriptor gets the same answer as a number that is not open.
int32_t FileStore::Lookup(OID client, int32_t descriptor, int* fd) const {
  auto it = open_.find(descriptor);
  if (it == open_.end() || it->second.client != client) return OFS::ofsBADF;
  *fd = it->second.fd;
  return 0;
}

int32_t FileStore::Open(OID client, const char* name, int32_t mode, int32_t* descriptor) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  int held = static_cast<int>(std::count_if(
      open_.begin(), open_.end(), [&](const auto& e) { return e.second.client == client; }));
  // Checked before OpenLeaf, so an open over the limit neither creates nor truncates a file. The
  // limit is per client, but the numbers come from one map: while one client holds 0, the next
  // gets 1.
  if (held >= kMaxOpenPerClient) return OFS::ofsMFILE;
  int fd = -1;
  if (int32_t error = OpenLeaf(place, mode, &fd)) return error;
  // The lowest free number, as the C library's descriptor table (32 slots) expects small ones.
  int32_t d = 0;
  while (open_.count(d)) ++d;
  *descriptor = d;
  open_[d] = {client, fd};
  return 0;
}

// A folder, FIFO or device is refused before the open, so that a create or a truncate never
// touches it; what is opened is checked again, as it may have been swapped in meanwhile. A link is
// left to the open, which refuses it.
int32_t FileStore::OpenLeaf(const Place& place, int32_t mode, int* fd) const {
  const char* leaf = place.leaf.c_str();
  struct stat st;
  // A failure here is no error yet: the file may be about to be created, and otherwise the open
  // below reports the reason.
  if (QBX_POSIX_TRY(::fstatat(place.folder.Get(), leaf, &st, AT_SYMLINK_NOFOLLOW)) == 0) {
    if (S_ISDIR(st.st_mode)) return OFS::ofsISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return OFS::ofsACCESS;
  }
  // The owner object closes the file on each early return below; Release hands it to the caller
  // once all checks have passed.
  Descriptor file(
      OpenBeneath(place.folder.Get(), leaf, HostFlags(mode) | kOpenFlags, 0644, resolver_));
  if (!file.Valid()) return ErrorOf(errno);
  if (QBX_POSIX_TRY(::fstat(file.Get(), &st)) != 0) return ErrorOf(errno);
  if (S_ISDIR(st.st_mode)) return OFS::ofsISDIR;
  if (!S_ISREG(st.st_mode)) return OFS::ofsACCESS;
  // O_NONBLOCK served just the open; it is cleared while the other status flags, such as O_APPEND,
  // are kept.
  const int flags = QBX_POSIX_TRY(::fcntl(file.Get(), F_GETFL));
  if (flags < 0 || QBX_POSIX_TRY(::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK)) != 0)
    return ErrorOf(errno);
  *fd = file.Release();
  return 0;
}

int32_t FileStore::Close(OID client, int32_t descriptor) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  // The entry goes before the close, so the number is free again even when close reports an error.
  // Linux releases the descriptor in that case too, and a second close could hit a file opened
  // since.
  open_.erase(descriptor);
  return QBX_POSIX_TRY(::close(fd)) == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::Read(OID client, int32_t descriptor, uint8_t* data, uint32_t length,
                        int32_t* count) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  uint32_t done = 0;
  // One read may return less than asked, so the loop goes on until the length is reached or the
  // file ends. A count below length therefore means end of file, and 0 means there was nothing
  // left. On an error count is not set.
  while (done < length) {
    const ssize_t n = QBX_POSIX_TRY(::read(fd, data + done, length - done));
    if (n < 0) return ErrorOf(errno);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  *count = static_cast<int32_t>(done);
  return 0;
}

int32_t FileStore::Write(OID client, int32_t descriptor, const uint8_t* data, uint32_t length,
                         int32_t* count) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  uint32_t done = 0;
  // A host write may take part of the data, so the rest is offered again from where it stopped.
  // After an error count stays unset, though earlier rounds may already have reached the file.
  while (done < length) {
    const ssize_t n = QBX_POSIX_TRY(::write(fd, data + done, length - done));
    if (n < 0) return ErrorOf(errno);
    done += static_cast<uint32_t>(n);
  }
  *count = static_cast<int32_t>(done);
  return 0;
}

int32_t FileStore::Lseek(OID client, int32_t descriptor, int32_t offset, int32_t whence,
                         int32_t* position) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  // Linux knows further whence values, such as SEEK_DATA, which would otherwise pass through to
  // the host.
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return OFS::ofsINVAL;
  const off_t at = QBX_POSIX_TRY(::lseek(fd, offset, whence));
  if (at < 0) return ErrorOf(errno);
  // The reply has 32 bits: a position above 2147483647 is reported as an overflow and not cut.
  if (at > INT32_MAX) return OFS::ofsOVERFLOW;
  *position = static_cast<int32_t>(at);
  return 0;
}

int32_t FileStore::Stat(const char* name, ofs::StatRecord* out) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  struct stat st;
  if (QBX_POSIX_TRY(::fstatat(place.folder.Get(), place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW)) !=
      0)
    return ErrorOf(errno);
  // Reported as missing, which matches how an open of a link is answered.
  if (S_ISLNK(st.st_mode)) return OFS::ofsNOENT;
  *out = {};
  out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
  out->word = static_cast<uint32_t>(st.st_mtime);
  out->isDir = S_ISDIR(st.st_mode) ? 1 : 0;
  return 0;
}

int32_t FileStore::List(const char* name, ofs::DirEntry* out, uint32_t capacity, int32_t* count) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  // Opened anew for reading, because the O_PATH handle from Locate cannot list entries. For the
  // medium itself the leaf "." opens the root.
  Descriptor folder(
      OpenBeneath(place.folder.Get(), place.leaf, O_RDONLY | O_DIRECTORY, 0, resolver_));
  if (!folder.Valid()) return ErrorOf(errno);
  DIR* dir = QBX_POSIX_TRY_FAILS_AS(::fdopendir(folder.Get()), nullptr);
  if (dir == nullptr) return ErrorOf(errno);
  folder.Release();  // the listing owns it now
  std::vector<std::string> found;
  while (struct dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") found.push_back(n);
  }
  // readdir promises no order; sorting gives an unchanged folder the same indexes on each listing.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names = {".", ".."};
  names.insert(names.end(), found.begin(), found.end());
  // The capacity must also cover "." and "..", so a folder with three files needs five entries.
  // Nothing is written to out when they do not fit.
  if (names.size() > capacity) {
    QBX_POSIX_CALL(::closedir(dir));
    return OFS::ofsOVERFLOW;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    struct stat st {};
    // The first two names are folders by definition. An entry that vanished since it was read
    // fails fstatat and is listed as a file.
    const bool isDir =
        i < 2 ||
        (QBX_POSIX_TRY(::fstatat(::dirfd(dir), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW)) == 0 &&
         S_ISDIR(st.st_mode));
    Describe(names[i], static_cast<int32_t>(i), isDir, &out[i]);
  }
  QBX_POSIX_CALL(::closedir(dir));
  *count = static_cast<int32_t>(names.size());
  return 0;
}

// For the medium itself the leaf is ".", which the host refuses as existing, so the answer is
// ofsEXIST.
int32_t FileStore::Mkdir(const char* name) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  return QBX_POSIX_TRY(::mkdirat(place.folder.Get(), place.leaf.c_str(), 0755)) == 0
             ? 0
             : ErrorOf(errno);
}

// Both parents are opened before anything moves, so a bad new name leaves the old one in place.
// The medium itself can be neither source nor target.
int32_t FileStore::Rename(const char* oldName, const char* newName) {
  Place from, to;
  if (int32_t error = Locate(oldName, &from)) return error;
  if (int32_t error = Locate(newName, &to)) return error;
  if (from.IsRoot() || to.IsRoot()) return OFS::ofsACCESS;
  return QBX_POSIX_TRY(::renameat(from.folder.Get(), from.leaf.c_str(), to.folder.Get(),
                                  to.leaf.c_str())) == 0
             ? 0
             : ErrorOf(errno);
}

int32_t FileStore::Remove(const char* name, bool directory) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  if (place.IsRoot()) return OFS::ofsACCESS;
  // AT_REMOVEDIR takes only an empty folder, and without it a folder is refused, so the flag must
  // match what the name is.
  const int rc = QBX_POSIX_TRY(
      ::unlinkat(place.folder.Get(), place.leaf.c_str(), directory ? AT_REMOVEDIR : 0));
  return rc == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::UnusedSize(const char* name, int32_t* size) {
  Place place;
  if (int32_t error = Locate(name, &place)) return error;
  Descriptor target(OpenBeneath(place.folder.Get(), place.leaf, O_PATH, 0, resolver_));
  struct statvfs vfs;
  if (!target.Valid() || QBX_POSIX_TRY(::fstatvfs(target.Get(), &vfs)) != 0) return ErrorOf(errno);
  // Multiplied in 64 bits and then capped: 1000000 free blocks of 4096 bytes are 4096000000, which
  // is answered as 2147483647.
  uint64_t bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  *size = static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
  return 0;
}

// Frees the client's descriptor numbers and its share of the open limit. erase returns the next
// position, since the erased iterator may no longer be advanced.
void FileStore::CloseAllOf(OID client) {
  for (auto it = open_.begin(); it != open_.end();) {
    if (it->second.client == client) {
      QBX_POSIX_CALL(::close(it->second.fd));
      it = open_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace host::sysobj::filesystem
