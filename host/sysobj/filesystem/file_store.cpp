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

#include "services/ofs/ofs.h"

namespace host::sysobj::filesystem {

namespace {

constexpr int kMaxOpenPerClient = 32;
constexpr char kMedium[] = "/FC";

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
  return flags | O_NOFOLLOW | O_CLOEXEC;
}

// True when path lies in root after resolving every link of its existing part.
bool Inside(const std::string& root, const std::string& path) {
  std::string probe = path;
  char resolved[PATH_MAX];
  // Resolve the longest existing prefix; what does not exist yet cannot be a link.
  while (realpath(probe.c_str(), resolved) == nullptr) {
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    probe.erase(slash);
  }
  std::string real = resolved;
  return real == root || real.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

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

bool ShortName(const std::string& name, char (&out)[16]) {
  std::memset(out, 0, sizeof out);
  if (name == "." || name == "..") {
    std::snprintf(out, sizeof out, "%-11s", name.c_str());
    return true;
  }
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || base.find('.') != std::string::npos)
    return false;
  std::snprintf(out, sizeof out, "%-8s.%-3s", base.c_str(), ext.c_str());
  return true;
}

FileStore::FileStore(const std::string& root) {
  char resolved[PATH_MAX];
  root_ = realpath(root.c_str(), resolved) ? resolved : root;
}

FileStore::~FileStore() {
  for (auto& [d, f] : open_) ::close(f.fd);
}

std::string FileStore::HostPath(const char* name) const {
  size_t n = strnlen(name, ofs::kNameSize);
  if (n >= ofs::kNameSize) return "";
  char canonical[ofs::kNameSize + 2];
  OFS::Canonicalize(name, canonical);
  std::string c = canonical;
  if (c == kMedium) return root_;
  if (c.compare(0, sizeof kMedium, std::string(kMedium) + "/") != 0) return "";
  return root_ + c.substr(sizeof kMedium - 1);
}

std::string FileStore::Confined(const char* name, int32_t* error) const {
  std::string path = HostPath(name);
  if (path.empty() || !Inside(root_, path)) {
    *error = OFS::ofsNOENT;
    return "";
  }
  *error = 0;
  return path;
}

int32_t FileStore::Lookup(OID client, int32_t descriptor, int* fd) const {
  auto it = open_.find(descriptor);
  if (it == open_.end() || it->second.client != client) return OFS::ofsBADF;
  *fd = it->second.fd;
  return 0;
}

int32_t FileStore::Open(OID client, const char* name, int32_t mode, int32_t* descriptor) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  int held = static_cast<int>(std::count_if(
      open_.begin(), open_.end(), [&](const auto& e) { return e.second.client == client; }));
  if (held >= kMaxOpenPerClient) return OFS::ofsMFILE;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return OFS::ofsISDIR;
  int fd = ::open(path.c_str(), HostFlags(mode), 0644);
  if (fd < 0) return ErrorOf(errno);
  // The lowest free number, as the C library's descriptor table (32 slots) expects small ones.
  int32_t d = 0;
  while (open_.count(d)) ++d;
  *descriptor = d;
  open_[d] = {client, fd};
  return 0;
}

int32_t FileStore::Close(OID client, int32_t descriptor) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  open_.erase(descriptor);
  return ::close(fd) == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::Read(OID client, int32_t descriptor, uint8_t* data, uint32_t length,
                        int32_t* count) {
  int fd;
  if (int32_t e = Lookup(client, descriptor, &fd)) return e;
  uint32_t done = 0;
  while (done < length) {
    ssize_t n = ::read(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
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
  while (done < length) {
    ssize_t n = ::write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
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
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return OFS::ofsINVAL;
  off_t at = ::lseek(fd, offset, whence);
  if (at < 0) return ErrorOf(errno);
  if (at > INT32_MAX) return OFS::ofsOVERFLOW;
  *position = static_cast<int32_t>(at);
  return 0;
}

int32_t FileStore::Stat(const char* name, ofs::StatRecord* out) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return ErrorOf(errno);
  if (S_ISLNK(st.st_mode)) return OFS::ofsNOENT;
  *out = {};
  out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
  out->word = static_cast<uint32_t>(st.st_mtime);
  out->isDir = S_ISDIR(st.st_mode) ? 1 : 0;
  return 0;
}

int32_t FileStore::List(const char* name, ofs::DirEntry* out, uint32_t capacity, int32_t* count) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return ErrorOf(errno);
  std::vector<std::string> names = {".", ".."};
  std::vector<std::string> found;
  while (struct dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") found.push_back(n);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  if (names.size() > capacity) return OFS::ofsOVERFLOW;
  for (size_t i = 0; i < names.size(); ++i) {
    ofs::DirEntry& entry = out[i];
    entry = {};
    entry.word = static_cast<int32_t>(i);
    struct stat st {};
    bool isDir =
        i < 2 || (::lstat((path + "/" + names[i]).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    if (ShortName(names[i], entry.name)) {
      entry.attributes = isDir ? 0x10 : 0x20;
    } else {
      // A name without a short form travels as written, marked so the client leaves it alone.
      std::snprintf(entry.name, sizeof entry.name, "%s", names[i].c_str());
      entry.attributes = ofs::kAttrAllFour | (isDir ? 0x10 : 0x20);
    }
  }
  *count = static_cast<int32_t>(names.size());
  return 0;
}

int32_t FileStore::Mkdir(const char* name) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::Rename(const char* oldName, const char* newName) {
  int32_t error;
  std::string from = Confined(oldName, &error);
  if (error) return error;
  std::string to = Confined(newName, &error);
  if (error) return error;
  if (from == root_ || to == root_) return OFS::ofsACCESS;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::Remove(const char* name, bool directory) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  if (path == root_) return OFS::ofsACCESS;
  int rc = directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  if (rc != 0 && !directory && errno == EISDIR) return OFS::ofsISDIR;
  return rc == 0 ? 0 : ErrorOf(errno);
}

int32_t FileStore::UnusedSize(const char* name, int32_t* size) {
  int32_t error;
  std::string path = Confined(name, &error);
  if (error) return error;
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) return ErrorOf(errno);
  uint64_t bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  *size = static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
  return 0;
}

void FileStore::CloseAllOf(OID client) {
  for (auto it = open_.begin(); it != open_.end();) {
    if (it->second.client == client) {
      ::close(it->second.fd);
      it = open_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace host::sysobj::filesystem
