// Starting and reaping object processes.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/posix_call.h"
#include "host/kernel/kernel.h"
#include "host/kernel/robot_processes.h"
#include "host/kernel/signals.h"

namespace host::kernel {

std::vector<std::pair<std::string, std::string>> Kernel::EnvironmentOf(const Object& o) const {
  return {{"QBX_OID", std::to_string(o.oid)},
          {"QBX_NAME", o.program.name},
          {"QBX_MODEL", boot_.model},
          {"QBX_ROOT", boot_.root},
          {"QBX_CONNECTIONS", boot_.connections},
          {"QBX_SCENARIO", boot_.scenario},
          {"QBX_OUTPUT", boot_.output},
          {"QBX_TRACE_BYTES", std::to_string(boot_.traceBytes)},
          {"QBX_COUNTERS", boot_.counters ? "1" : "0"}};
}

namespace {

// What the new process needs between its creation and its exec, all made beforehand: it shares
// the kernel's memory until the exec and allocates nothing. A step that fails leaves its name and
// errno here for the kernel, which goes on once the process has ended.
struct Launch {
  pid_t kernel;
  int channelFd;
  const ProcessIsolation* isolation;
  uint64_t memoryBytes;
  sigset_t mask;  // the kernel's signal mask, restored before the exec
  char** argv;
  char** envp;
  const char* failedStep = nullptr;  // null for the exec itself
  int failedErrno = 0;               // 0 while nothing failed
};

// The process's errno is the kernel's until the exec (one address space): whatever the new
// process leaves in it is set back.
class KeptErrno {
 public:
  KeptErrno() : saved_(errno) {}
  ~KeptErrno() { errno = saved_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int saved_;
};

// The environment of the kernel with `set` put in as setenv would: a name already there takes the
// new value in its place, the others follow in order.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> entries;
  std::vector<bool> placed(set.size(), false);
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    for (size_t i = 0; i < set.size(); ++i) {
      const std::string& name = set[i].first;
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=') {
        entry = name + "=" + set[i].second;
        placed[i] = true;
      }
    }
    entries.push_back(std::move(entry));
  }
  for (size_t i = 0; i < set.size(); ++i) {
    if (!placed[i]) entries.push_back(set[i].first + "=" + set[i].second);
  }
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The new process until its exec. The program keeps its standard streams and its own channel,
// nothing else: not the kernel's files, not the other objects' channels, not what the kernel
// itself inherited. It dies with the kernel, and runs in a process group of its own, so that a
// terminal's Ctrl-C reaches the kernel alone, which then ends the run in order. It returns its
// exit status rather than calling _exit, whose callers' bookkeeping (a sanitizer's) expects the
// process's own stack; its frame, live at the exec, is left unmarked by the address sanitizer.
__attribute__((no_sanitize("address"))) int BecomeProgram(void* argument) {
  Launch& launch = *static_cast<Launch*>(argument);
  // Signals reach this process's own handlers from here on: the kernel's would run on its memory.
  LeaveInterruptsAlone();
  // From here to the exec only QBX_POSIX_TRY: it writes nothing, and this process shares the
  // kernel's memory, stdio's locks included.
  QBX_POSIX_TRY(sigprocmask(SIG_SETMASK, &launch.mask, nullptr));
  errno = 0;
  if (!DieWithKernel(launch.kernel)) {
    launch.failedStep = "death signal";
    if (errno == 0) errno = ESRCH;  // the kernel ended before the process could tie itself to it
  } else {
    QBX_POSIX_TRY(setpgid(0, 0));
    if (QBX_POSIX_TRY(close_range(3, ~0u, CLOSE_RANGE_CLOEXEC)) != 0) {
      for (int fd = 3; fd < 65536; ++fd) QBX_POSIX_TRY(fcntl(fd, F_SETFD, FD_CLOEXEC));
    }
    const int flags = QBX_POSIX_TRY(fcntl(launch.channelFd, F_GETFD));
    QBX_POSIX_TRY(fcntl(launch.channelFd, F_SETFD, flags & ~FD_CLOEXEC));
    // Last before exec, so that the filter is not asked for the set-up's calls.
    if (launch.isolation->Apply(launch.memoryBytes)) {
      // Called directly: no frame but this unmarked one may be live at the exec.
      execve(launch.argv[0], launch.argv, launch.envp);
    } else {
      launch.failedStep = "isolation";
    }
  }
  // A failed call leaves errno set; were it not, the failure still shows.
  launch.failedErrno = errno != 0 ? errno : EIO;
  return 127;
}

// Why a start failed, from what the new process left in its launch: "PATH: REASON".
std::string StartFailure(const Launch& launch) {
  std::string reason = strerrordesc_np(launch.failedErrno);
  if (launch.failedStep != nullptr) reason = std::string(launch.failedStep) + ": " + reason;
  return std::string(launch.argv[0]) + ": " + reason;
}

}  // namespace

bool Kernel::Spawn(Object& o) {
  if (RunsInKernel(o)) return StartInKernel(o);
  auto pair = host::MakeChannelPair(boot_.transport);
  std::unique_ptr<host::Channel> channel = std::move(pair.first);
  int childFd = pair.second;  // a plain variable: the POSIX-call lambdas capture it
  if (!channel) return false;
  // An object that leaves its channel full holds the kernel no longer than the watchdog's time.
  // (The watchdog is at most a day, well within an int of milliseconds.)
  channel->SetSendLimit(static_cast<int>(boot_.watchdogSeconds) * 1000);
  auto set = EnvironmentOf(o);
  set.insert(set.begin(), {"QBX_KERNEL_FD", std::to_string(childFd)});
  std::vector<std::string> environment = Environment(set);
  std::vector<std::string> words = {o.program.executable};
  words.insert(words.end(), o.program.arguments.begin(), o.program.arguments.end());
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  Launch launch{getpid(), childFd, &isolation_, boot_.limits.memory, {}, argv.data(), envp.data()};
  if (!launchStack_.Ready()) {
    o.startFailure = words[0] + ": no stack to start it on";
    return false;
  }
  output_.Flush();  // in the kernel's order, before the program's first line
  std::fflush(nullptr);
  // The new process shares the kernel's memory, and the kernel waits, until it has called exec:
  // no copy of the kernel's address space is made and none is thrown away at the exec. No signal
  // is taken in between, so none runs the kernel's handlers on the new process's behalf.
  sigset_t all;
  sigfillset(&all);
  KeptErrno keptErrno;
  QBX_POSIX_CALL(sigprocmask(SIG_SETMASK, &all, &launch.mask));
  pid_t pid = QBX_POSIX_CALL(
      clone(BecomeProgram, launchStack_.Top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &launch));
  if (pid == -1) {
    launch.failedStep = "process creation";
    launch.failedErrno = errno;
  }
  QBX_POSIX_CALL(sigprocmask(SIG_SETMASK, &launch.mask, nullptr));
  QBX_POSIX_CALL(close(childFd));
  if (launch.failedErrno != 0) {
    // The new process has ended by now (the kernel went on at its exit): it is reaped at once.
    if (pid != -1) QBX_POSIX_CALL(waitpid(pid, nullptr, 0));
    o.startFailure = StartFailure(launch);
    std::fprintf(stderr, "zelko: cannot start %s\n", o.startFailure.c_str());
    return false;
  }
  o.pid = pid;
  // A process that ends while a child it forked holds its channel is seen gone at once.
  channel->WatchProcess(pid);
  o.channel = std::move(channel);
  return true;
}

std::string Ending::Text() const {
  switch (kind) {
    case Kind::kNoProcess: return "";
    case Kind::kUnknown: return "unknown";
    case Kind::kSignal: return "signal " + std::to_string(number);
    case Kind::kExit: return "exit status " + std::to_string(number);
  }
  return "";
}

// Waits for the process to end (it has closed its channel, or the kernel closed it) and says how
// it ended. A process that has not ended by the deadline is killed.
Ending Kernel::Reap(Object& o, uint64_t deadlineNs) {
  // The program inside the kernel's process ends as a process would: killed when the kernel ended
  // it, else of itself, or of an abort (SIGABRT) when it crashed.
  if (o.inKernel) {
    if (o.stopped) return {Ending::Kind::kSignal, SIGKILL};
    return o.crashed ? Ending{Ending::Kind::kSignal, SIGABRT} : Ending{Ending::Kind::kExit, 0};
  }
  if (o.pid <= 0) return {};
  int status = 0;
  pid_t done = 0;
  for (;;) {
    done = QBX_POSIX_CALL(waitpid(o.pid, &status, WNOHANG));
    if (done != 0 || WallNs() >= deadlineNs) break;
    timespec ms{0, 1000000};
    QBX_POSIX_TRY(nanosleep(&ms, nullptr));
  }
  if (done == 0) {
    QBX_POSIX_CALL(kill(o.pid, SIGKILL));
    done = QBX_POSIX_CALL(waitpid(o.pid, &status, 0));
  }
  o.pid = -1;
  if (done <= 0) return {Ending::Kind::kUnknown, 0};
  if (WIFSIGNALED(status)) return {Ending::Kind::kSignal, WTERMSIG(status)};
  return {Ending::Kind::kExit, WEXITSTATUS(status)};
}

// Ends what an object, or all of them, left behind: the processes they started that outlived them.
void Kernel::EndLeftBehind(const std::string& who, const std::string& whose) {
  std::vector<pid_t> objects;
  for (auto& o : objects_) {
    if (o->pid > 0) objects.push_back(o->pid);
  }
  const Leftovers leftovers = EndOrphans(objects);
  isolation_.Tidy();
  const int ended = leftovers.ended;
  if (ended > 0) {
    Log(who + ": ended " + std::to_string(ended) + (ended == 1 ? " process " : " processes ") +
        whose + " left behind");
  }
  if (leftovers.left > 0) {
    Log(who + ": " + std::to_string(leftovers.left) + " processes " + whose +
        " left behind still there after " + std::to_string(kLeftoverMs) + " ms");
  }
}

}  // namespace host::kernel
