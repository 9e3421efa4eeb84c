#include "host/kernel/robot_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "host/common/posix_call.h"
#include "host/kernel/raw_call.h"

namespace host::kernel {
namespace {

// Each round kills every process left behind at once (the children of this process that are no
// object, and their descendants), then reaps those that are its children; the descendants are
// handed on to this process as they die and are reaped by the next round. Rounds go on until none
// is found or kLeftoverMs of wall time has gone by (processes that fork faster than they die).
constexpr uint64_t kLeftoverNs = kLeftoverMs * 1000000ull;

uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// The children of `process` ("self" or a pid), from the list each of its threads keeps of its own;
// none when it has ended meanwhile.
std::vector<pid_t> ChildrenOf(const std::string& process) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + process + "/task";
  DIR* threads = QBX_POSIX_TRY_FAILS_AS(opendir(tasks.c_str()), nullptr);
  if (threads == nullptr) return children;
  while (dirent* entry = readdir(threads)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream list(tasks + "/" + entry->d_name + "/children");
    for (long pid = 0; list >> pid;) {
      if (pid > 0) children.push_back(static_cast<pid_t>(pid));
    }
  }
  QBX_POSIX_CALL(closedir(threads));
  return children;
}

// Whether the Linux kernel keeps each thread's list of children (it may be built without them).
bool ListsChildren() {
  static const bool lists =
      QBX_POSIX_TRY(
          access(("/proc/self/task/" + std::to_string(gettid()) + "/children").c_str(), R_OK)) == 0;
  return lists;
}

// The parent of a process from /proc/PID/stat ("pid (comm) state ppid ..."); -1 when it is gone.
pid_t ParentOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  long parent = -1;
  rest >> state >> parent;
  return rest ? static_cast<pid_t>(parent) : -1;
}

// The children of every process, from one look at every process of the machine: only where the
// Linux kernel keeps no lists of children.
std::map<pid_t, std::vector<pid_t>> EveryonesChildren() {
  std::map<pid_t, std::vector<pid_t>> children;
  DIR* proc = QBX_POSIX_CALL_FAILS_AS(opendir("/proc"), nullptr);
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid > 0) children[ParentOf(entry->d_name)].push_back(pid);
  }
  QBX_POSIX_CALL(closedir(proc));
  return children;
}

// The children of this process that are not `objects`, then their descendants, each found from
// its parent's list of children: the search reads only the processes the robot left behind.
std::vector<pid_t> LeftBehind(const std::vector<pid_t>& objects) {
  std::map<pid_t, std::vector<pid_t>> everyones;
  if (!ListsChildren()) everyones = EveryonesChildren();
  auto childrenOf = [&](pid_t pid, bool self) {
    if (!ListsChildren()) return everyones[self ? getpid() : pid];
    return ChildrenOf(self ? "self" : std::to_string(pid));
  };
  std::vector<pid_t> found = childrenOf(0, true);
  std::erase_if(found, [&](pid_t pid) {
    return std::find(objects.begin(), objects.end(), pid) != objects.end();
  });
  for (size_t i = 0; i < found.size(); ++i) {
    const std::vector<pid_t> below = childrenOf(found[i], false);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

}  // namespace

bool BecomeSubreaper() { return QBX_POSIX_CALL(prctl(PR_SET_CHILD_SUBREAPER, 1)) == 0; }

QBX_NEW_PROCESS int DieWithKernel(pid_t kernel) {
  // In the new process before its exec (raw_call.h).
  const int error = RawError(RawCall(__NR_prctl, PR_SET_PDEATHSIG, SIGKILL));
  if (error != 0) return error;
  // The kernel ended before the process could tie itself to it.
  return RawCall(__NR_getppid) == kernel ? 0 : ESRCH;
}

Leftovers EndOrphans(const std::vector<pid_t>& objects) {
  const uint64_t deadline = MonotonicNs() + kLeftoverNs;
  std::set<pid_t> ended;
  Leftovers leftovers;
  for (;;) {
    const std::vector<pid_t> left = LeftBehind(objects);
    if (left.empty()) break;
    if (MonotonicNs() >= deadline) {
      leftovers.left = static_cast<int>(left.size());
      break;
    }
    for (pid_t pid : left) QBX_POSIX_TRY(kill(pid, SIGKILL));
    for (pid_t pid : left) {
      ended.insert(pid);
      // Only its own children can be reaped; the others are handed on as they die.
      QBX_POSIX_TRY(waitpid(pid, nullptr, 0));
    }
  }
  leftovers.ended = static_cast<int>(ended.size());
  return leftovers;
}

}  // namespace host::kernel
