#include "host/kernel/memory_groups.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/common/posix_call.h"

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
  QBX_POSIX_TRY(close(fd));  // the new process calls this before its exec: nothing is logged
  errno = error;
  return written;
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

bool MemoryGroups::Join(uint64_t memoryBytes) const {
  char group[512];
  char file[600];
  char number[32];
  const int n =
      std::snprintf(group, sizeof group, "%s/%d", run_.c_str(), static_cast<int>(getpid()));
  if (n <= 0 || static_cast<size_t>(n) >= sizeof group) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (QBX_POSIX_TRY(mkdir(group, 0700)) != 0 && errno != EEXIST) return false;
  std::snprintf(number, sizeof number, "%llu",
                static_cast<unsigned long long>(memoryBytes) + kGroupAllowance);
  std::snprintf(file, sizeof file, "%s/%s", group, limitFile_);
  if (!WriteGroupFile(file, number)) return false;
  // Memory swapped out counts too, where the machine swaps and the controller counts swap.
  const bool second = limitFile_[std::strlen(limitFile_) - 1] == 'x';  // memory.max
  std::snprintf(file, sizeof file, "%s/%s", group,
                second ? "memory.swap.max" : "memory.memsw.limit_in_bytes");
  if (!WriteGroupFile(file, second ? "0" : number) && errno != ENOENT) return false;
  std::snprintf(file, sizeof file, "%s/cgroup.procs", group);
  return WriteGroupFile(file, "0");
}

void MemoryGroups::RemoveEmpty() const {
  if (Active()) RemoveEmptyGroups(run_);
}

}  // namespace host::kernel
