// reaper NAME MS: a hostile test object. At virtual time MS it kills the process of the object NAME
// (SIGKILL) and waits until that process has ended, then prints "killed NAME at MS ms". The kernel
// only notices the death when it next reads from or writes to that object, which happens at a
// fixed point of the run, so a run with a reaper is as repeatable as any other.
//
// The victim is found as a child of the same kernel (this object's parent) whose environment
// names it (QBX_NAME=NAME). Its own system-call filter lets it signal only itself: the test's
// signaller sends the SIGKILL (host/testobjects/signal_request).
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/loader/loader.h"
#include "host/testobjects/signal_request/signal_request.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

constexpr int32_t kTimer = 4;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Parent pid and state of a process from /proc/PID/stat ("pid (comm) S ppid ..."); false when gone.
bool ProcessState(pid_t pid, pid_t* parent, char* state) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  long ppid = 0;
  rest >> *state >> ppid;
  *parent = static_cast<pid_t>(ppid);
  return static_cast<bool>(rest);
}

pid_t FindSibling(const std::string& name) {
  const std::string wanted = std::string("QBX_NAME=") + name;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    pid_t parent = 0;
    char state = 0;
    if (pid <= 0 || pid == getpid() || !ProcessState(pid, &parent, &state)) continue;
    if (parent != getppid()) continue;
    const std::string environ = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    std::istringstream vars(environ);
    for (std::string var; std::getline(vars, var, '\0');) {
      if (var == wanted) found = pid;
    }
    if (found != -1) break;
  }
  closedir(proc);
  return found;
}

// Waits until the process is a zombie or gone: its channel to the kernel is closed by then.
bool AwaitEnd(pid_t pid) {
  for (int i = 0; i < 10000; ++i) {
    pid_t parent = 0;
    char state = 0;
    if (!ProcessState(pid, &parent, &state) || state == 'Z' || state == 'X') return true;
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

class Reaper : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    if (args.size() != 2) {
      ConsolePrintf("usage: reaper NAME MS\n");
      return oFAIL;
    }
    victim_ = args[0];
    atMs_ = std::strtoull(args[1].c_str(), nullptr, 10);
    return HostSetTimer(atMs_ * 1000, kTimer);
  }

  void Timer(void*) {
    const pid_t pid = FindSibling(victim_);
    if (pid == -1) {
      ConsolePrintf("no process of %s\n", victim_.c_str());
      return;
    }
    if (host::testobjects::SignalThroughTest(pid, SIGKILL) != 0 || !AwaitEnd(pid)) {
      ConsolePrintf("cannot kill %s\n", victim_.c_str());
      return;
    }
    ConsolePrintf("killed %s at %llu ms\n", victim_.c_str(),
                  static_cast<unsigned long long>(atMs_));
  }

 private:
  std::string victim_;
  uint64_t atMs_ = 0;
};

Reaper theReaper;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theReaper),
    {kTimer, &MethodEntry<theReaper, &Reaper::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};
