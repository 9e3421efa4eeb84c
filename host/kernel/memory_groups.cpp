#include "host/kernel/memory_groups.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/common/posix_call.h"
#include "host/kernel/raw_call.h"

namespace host::kernel {
namespace {

// This process's group of the memory controller, from /proc/self/cgroup, and the folder of
// the hierarchy that holds it: version 1 ("N:memory:/path", mounted at /sys/fs/cgroup/memory) or
// version 2 ("0::/path" under /sys/fs/cgroup, with memory among its controllers).
struct Place {
  std::string folder;
  const char* limitFile = "";
};

bool Writable(const std::string& path) { return QBX_POSIX_TRY(access(path.c_str(), W_OK)) == 0; }

Place FindPlace(std::string* why) {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::string unified;
  while (std::getline(groups, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      const std::string folder = "/sys/fs/cgroup/memory" + path;
      if (name == "memory" && Writable(folder + "/cgroup.procs")) {
        return {folder, "memory.limit_in_bytes"};
      }
    }
    if (controllers.empty()) unified = path;
  }
  // Version 2: a group with processes (this one) may hand the memory controller to its children
  // only at the root, so the run's group goes beside none but under the root's own folder.
  if (!unified.empty()) {
    std::ifstream offered("/sys/fs/cgroup/cgroup.subtree_control");
    std::string words;
    std::getline(offered, words);
    if (unified == "/" && (" " + words + " ").find(" memory ") != std::string::npos &&
        Writable("/sys/fs/cgroup/cgroup.procs")) {
      return {"/sys/fs/cgroup", "memory.max"};
    }
  }
  *why = "no memory controller this process may make groups under";
  return {};
}

// Removes the groups in `folder` that no process is left in.
void RemoveEmptyGroups(const std::string& folder) {
  DIR* groups = QBX_POSIX_TRY_FAILS_AS(opendir(folder.c_str()), nullptr);
  if (groups == nullptr) return;
  while (dirent* entry = readdir(groups)) {
    // A group still holding a process refuses (EBUSY) and stays.
    if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
      (void)QBX_POSIX_TRY(rmdir((folder + "/" + entry->d_name).c_str()));
    }
  }
  QBX_POSIX_CALL(closedir(groups));
}

// The groups of earlier runs whose kernel was killed before it could remove them (their
// processes died with it): removed.
void RemoveGroupsOfGoneRuns(const std::string& folder) {
  DIR* runs = QBX_POSIX_TRY_FAILS_AS(opendir(folder.c_str()), nullptr);
  if (runs == nullptr) return;
  while (dirent* entry = readdir(runs)) {
    const std::string name = entry->d_name;
    if (entry->d_type != DT_DIR || name.rfind("zelko-", 0) != 0) continue;
    const pid_t kernel = static_cast<pid_t>(std::atol(name.c_str() + 6));
    if (kernel <= 0 || QBX_POSIX_TRY(kill(kernel, 0)) == 0 || errno != ESRCH) continue;
    RemoveEmptyGroups(folder + "/" + name);
    (void)QBX_POSIX_TRY(rmdir((folder + "/" + name).c_str()));
  }
  QBX_POSIX_CALL(closedir(runs));
}

// Writes the text into a file of a group; false, with errno, when refused.
bool WriteGroupFile(const char* path, const char* text) {
  const int fd = QBX_POSIX_TRY(open(path, O_WRONLY | O_CLOEXEC));
  if (fd == -1) return false;
  const size_t size = std::strlen(text);
  const bool written = QBX_POSIX_TRY(write(fd, text, size)) == static_cast<ssize_t>(size);
  const int error = errno;
  QBX_POSIX_TRY(close(fd));
  errno = error;
  return written;
}

// Text built in a fixed buffer, for the new process, which allocates nothing. Each step says
// whether the whole text fits so far.
class Text {
 public:
  QBX_NEW_PROCESS Text(char* buffer, size_t size) : buffer_(buffer), size_(size) { buffer_[0] = 0; }
  QBX_NEW_PROCESS Text& Add(const char* text) {
    for (; *text != 0 && fits_; ++text) Put(*text);
    return *this;
  }
  QBX_NEW_PROCESS Text& Number(uint64_t value) {
    char digits[20];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Put(digits[--n]);
    return *this;
  }
  QBX_NEW_PROCESS operator bool() const { return fits_; }

 private:
  QBX_NEW_PROCESS void Put(char c) {
    if (length_ + 1 >= size_) {
      fits_ = false;
      return;
    }
    buffer_[length_++] = c;
    buffer_[length_] = 0;
  }
  char* buffer_;
  size_t size_;
  size_t length_ = 0;
  bool fits_ = true;
};

// The length of a text, counted in the new process itself (the C library's may be a sanitizer's).
QBX_NEW_PROCESS size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// In the new process: writes the text into a file of its group. 0, or the errno of the failure.
QBX_NEW_PROCESS int WriteOwnGroupFile(const char* group, const char* name, const char* text) {
  char path[600];
  if (!Text(path, sizeof path).Add(group).Add("/").Add(name)) return ENAMETOOLONG;
  const long fd = RawCall(__NR_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC);
  if (RawError(fd) != 0) return RawError(fd);
  const size_t size = Length(text);
  const long written = RawCall(__NR_write, fd, text, size);
  RawCall(__NR_close, fd);
  if (RawError(written) != 0) return RawError(written);
  return static_cast<size_t>(written) == size ? 0 : EIO;
}

}  // namespace

std::string MemoryGroups::Prepare() {
  std::string why;
  const Place place = FindPlace(&why);
  if (!place.folder.empty()) {
    RemoveGroupsOfGoneRuns(place.folder);
    const std::string run = place.folder + "/zelko-" + std::to_string(getpid());
    const bool made = QBX_POSIX_TRY(mkdir(run.c_str(), 0700)) == 0 || errno == EEXIST;
    // Version 2 hands the controller on to the objects' groups explicitly.
    if (made && std::strcmp(place.limitFile, "memory.max") == 0 &&
        !WriteGroupFile((run + "/cgroup.subtree_control").c_str(), "+memory")) {
      why = "cannot hand on the memory controller under " + run + ": " + strerrordesc_np(errno);
      rmdir(run.c_str());
    } else if (made) {
      run_ = run;
      limitFile_ = place.limitFile;
      return "object memory: limit memory bounds all the memory of each object and what it "
             "forks, shared memory included (a memory cgroup each)";
    }
    if (!made) why = "cannot make " + run + ": " + strerrordesc_np(errno);
  }
  return "object memory: limit memory bounds private memory only (" + why + ")";
}

MemoryGroups::~MemoryGroups() {
  if (!Active()) return;
  RemoveEmpty();
  rmdir(run_.c_str());
}

QBX_NEW_PROCESS int MemoryGroups::Join(uint64_t memoryBytes) const {
  const long self = RawCall(__NR_getpid);
  char number[24];
  Text(number, sizeof number).Number(memoryBytes + kGroupAllowance);
  char group[512];
  if (!Text(group, sizeof group).Add(run_.c_str()).Add("/").Number(static_cast<uint64_t>(self))) {
    return ENAMETOOLONG;
  }
  const int made = RawError(RawCall(__NR_mkdirat, AT_FDCWD, group, 0700));
  if (made != 0 && made != EEXIST) return made;
  if (const int error = WriteOwnGroupFile(group, limitFile_, number); error != 0) return error;
  // Memory swapped out counts too, where the machine swaps and the controller counts swap.
  const bool second = limitFile_[Length(limitFile_) - 1] == 'x';  // memory.max
  const int swap = WriteOwnGroupFile(
      group, second ? "memory.swap.max" : "memory.memsw.limit_in_bytes", second ? "0" : number);
  if (swap != 0 && swap != ENOENT) return swap;
  return WriteOwnGroupFile(group, "cgroup.procs", "0");
}

void MemoryGroups::RemoveEmpty() const {
  if (Active()) RemoveEmptyGroups(run_);
}

}  // namespace host::kernel
