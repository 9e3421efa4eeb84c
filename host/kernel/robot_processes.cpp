#include "host/kernel/robot_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/common/posix_call.h"

namespace host::kernel {
namespace {

// Each round ends the children found; their own children are handed on to this process and are
// found by the next round. A process that forks faster than that is still ended at the last.
constexpr int kOrphanRounds = 64;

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

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid > 0 && ParentOf(entry->d_name) == parent) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

}  // namespace

bool BecomeSubreaper() { return QBX_POSIX_CALL(prctl(PR_SET_CHILD_SUBREAPER, 1)) == 0; }

bool DieWithKernel(pid_t kernel) {
  return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == kernel;
}

int EndOrphans(const std::vector<pid_t>& objects) {
  int ended = 0;
  for (int round = 0; round < kOrphanRounds; ++round) {
    std::vector<pid_t> orphans = ChildrenOf(getpid());
    std::erase_if(orphans, [&](pid_t pid) {
      return std::find(objects.begin(), objects.end(), pid) != objects.end();
    });
    if (orphans.empty()) break;
    for (pid_t pid : orphans) QBX_POSIX_TRY(kill(pid, SIGKILL));
    for (pid_t pid : orphans) QBX_POSIX_TRY(waitpid(pid, nullptr, 0));
    ended += static_cast<int>(orphans.size());
  }
  return ended;
}

}  // namespace host::kernel
