// Starting and reaping object processes.
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/guarded_stack.h"
#include "host/common/posix_call.h"
#include "host/kernel/kernel.h"
#include "host/kernel/raw_call.h"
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

// The step of a start that failed.
enum class StartStep { kExec, kDeathSignal, kIsolation };

// What the new process needs between its creation and its exec, all made beforehand and kept by
// the kernel until the process has called exec or ended: the process runs on the kernel's own
// memory meanwhile, side by side with the kernel, and allocates nothing (raw_call.h). A step that
// fails leaves its errno here.
struct PendingStart {
  host::GuardedStack stack{64 * 1024};
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<sock_filter> filter;  // its own copy, with its own pid in it
  // What the new process reads: plain values and pointers into the above.
  pid_t kernel = 0;
  int channelFd = -1;
  const ProcessIsolation* isolation = nullptr;
  uint64_t memoryBytes = 0;
  sigset_t mask{};  // the kernel's signal mask, restored before the exec
  char** argvWords = nullptr;
  char** envpWords = nullptr;
  sock_filter* filterCode = nullptr;
  // What it writes when a step failed.
  StartStep failedStep = StartStep::kExec;
  int failedErrno = 0;  // 0 while nothing failed
  // Set before the process is made; cleared, with a wake, by the Linux kernel once the process
  // has called exec or ended (CLONE_CHILD_CLEARTID): it no longer uses this memory then.
  pid_t onItsWay = 0;

  void Wait() {
    for (;;) {
      const pid_t word = __atomic_load_n(&onItsWay, __ATOMIC_ACQUIRE);
      if (word == 0) return;
      // Not a private futex: the Linux kernel's wake is not private either. A slice at a time:
      // a wake missed for any reason costs no more than that.
      timespec slice{0, 100000000};
      QBX_POSIX_TRY(syscall(SYS_futex, &onItsWay, FUTEX_WAIT, word, &slice, nullptr, 0));
    }
  }
};

void PendingStartEnd::operator()(PendingStart* start) const {
  start->Wait();
  delete start;
}

namespace {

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

QBX_NEW_PROCESS int Failed(PendingStart& start, StartStep step, int error) {
  start.failedStep = step;
  start.failedErrno = error != 0 ? error : EIO;  // were errno 0, the failure still shows
  return 127;
}

// The new process until its exec. The program keeps its standard streams and its own channel,
// nothing else: not the kernel's files, not the other objects' channels, not what the kernel
// itself inherited. It dies with the kernel, and runs in a process group of its own, so that a
// terminal's Ctrl-C reaches the kernel alone, which then ends the run in order. It returns its
// exit status rather than calling _exit, whose callers' bookkeeping (a sanitizer's) expects the
// process's own stack. It shares the kernel's memory, errno included: only raw calls (raw_call.h).
QBX_NEW_PROCESS int BecomeProgram(void* argument) {
  PendingStart& start = *static_cast<PendingStart*>(argument);
  // Signals reach this process's own handlers from here on: the kernel's would run on its memory.
  LeaveInterruptsAlone();
  RawCall(__NR_rt_sigprocmask, SIG_SETMASK, &start.mask, nullptr, 8);
  int error = DieWithKernel(start.kernel);
  if (error != 0) return Failed(start, StartStep::kDeathSignal, error);
  RawCall(__NR_setpgid, 0, 0);
  if (RawError(RawCall(__NR_close_range, 3, ~0u, CLOSE_RANGE_CLOEXEC)) != 0) {
    for (int fd = 3; fd < 65536; ++fd) RawCall(__NR_fcntl, fd, F_SETFD, FD_CLOEXEC);
  }
  const long flags = RawCall(__NR_fcntl, start.channelFd, F_GETFD);
  RawCall(__NR_fcntl, start.channelFd, F_SETFD, flags & ~FD_CLOEXEC);
  // Last before exec, so that the filter is not asked for the set-up's calls.
  error = start.isolation->Apply(start.memoryBytes, start.filterCode);
  if (error != 0) return Failed(start, StartStep::kIsolation, error);
  error = RawError(RawCall(__NR_execve, start.argvWords[0], start.argvWords, start.envpWords));
  return Failed(start, StartStep::kExec, error);
}

// Why a start failed: "PATH: REASON", the reason led by the step unless it was the exec itself.
std::string StartFailure(const std::string& path, StartStep step, int error) {
  const char* name = step == StartStep::kDeathSignal ? "death signal: "
                     : step == StartStep::kIsolation ? "isolation: "
                                                     : "";
  return path + ": " + name + strerrordesc_np(error);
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
  std::unique_ptr<PendingStart, PendingStartEnd> start(new PendingStart);
  start->environment = Environment(set);
  start->words = {o.program.executable};
  start->words.insert(start->words.end(), o.program.arguments.begin(), o.program.arguments.end());
  start->argv = Pointers(start->words);
  start->envp = Pointers(start->environment);
  start->filter = isolation_.Filter();
  start->kernel = getpid();
  start->channelFd = childFd;
  start->isolation = &isolation_;
  start->memoryBytes = boot_.limits.memory;
  start->argvWords = start->argv.data();
  start->envpWords = start->envp.data();
  start->filterCode = start->filter.data();
  if (!start->stack.Ready()) {
    o.startFailure = o.program.executable + ": no stack to start it on";
    QBX_POSIX_CALL(close(childFd));
    return false;
  }
  output_.Flush();  // in the kernel's order, before the program's first line
  std::fflush(nullptr);
  // The new process shares the kernel's memory until it has called exec, and the kernel goes on
  // at once: no copy of the kernel's address space is made, and the kernel makes the next process
  // while this one sets itself up and calls exec; it learns how that went at the program's turn
  // (ConfirmStart). No signal is taken in between, so none runs the kernel's handlers on the new
  // process's behalf.
  sigset_t all;
  sigfillset(&all);
  QBX_POSIX_CALL(sigprocmask(SIG_SETMASK, &all, &start->mask));
  start->onItsWay = 1;
  const pid_t pid = QBX_POSIX_CALL(clone(BecomeProgram, start->stack.Top(),
                                         CLONE_VM | CLONE_CHILD_CLEARTID | SIGCHLD, start.get(),
                                         nullptr, nullptr, &start->onItsWay));
  const int cloneErrno = errno;
  if (pid == -1) start->onItsWay = 0;
  QBX_POSIX_CALL(sigprocmask(SIG_SETMASK, &start->mask, nullptr));
  QBX_POSIX_CALL(close(childFd));
  if (pid == -1) {
    return CannotStart(o,
                       o.program.executable + ": process creation: " + strerrordesc_np(cloneErrno));
  }
  o.pid = pid;
  o.pendingStart = std::move(start);
  // A process that ends while a child it forked holds its channel is seen gone at once.
  channel->WatchProcess(pid);
  o.channel = std::move(channel);
  return true;
}

bool Kernel::CannotStart(Object& o, std::string why) {
  o.startFailure = std::move(why);
  std::fprintf(stderr, "zelko: cannot start %s\n", o.startFailure.c_str());
  return false;
}

void Kernel::ConfirmStart(Object& o) {
  if (!o.pendingStart) return;
  PendingStart& start = *o.pendingStart;
  start.Wait();
  const StartStep step = start.failedStep;
  const int error = start.failedErrno;
  o.pendingStart.reset();
  if (error == 0) return;
  // The process ended as it left its errno: it is reaped at once.
  QBX_POSIX_CALL(waitpid(o.pid, nullptr, 0));
  o.pid = -1;
  o.channel.reset();
  CannotStart(o, StartFailure(o.program.executable, step, error));
}

void Kernel::ConfirmStarts() {
  for (auto& o : objects_) ConfirmStart(*o);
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
  // A process still on its way to its exec may have made its memory group and not yet joined it,
  // which would look empty to Tidy.
  ConfirmStarts();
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
