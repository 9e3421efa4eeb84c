// Starting and reaping object processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/common/posix_call.h"
#include "host/kernel/kernel.h"
#include "host/kernel/robot_processes.h"

namespace host::kernel {

std::vector<std::pair<std::string, std::string>> Kernel::EnvironmentOf(const Object& o) const {
  return {{"QBX_OID", std::to_string(o.oid)},
          {"QBX_NAME", o.program.name},
          {"QBX_MODEL", boot_.model},
          {"QBX_ROOT", boot_.root},
          {"QBX_CONNECTIONS", boot_.connections},
          {"QBX_SCENARIO", boot_.scenario},
          {"QBX_OUTPUT", boot_.output},
          {"QBX_COUNTERS", boot_.counters ? "1" : "0"}};
}

bool Kernel::Spawn(Object& o) {
  if (RunsInKernel(o)) return StartInKernel(o);
  const auto environment = EnvironmentOf(o);
  auto pair = host::MakeChannelPair(boot_.transport);
  std::unique_ptr<host::Channel> channel = std::move(pair.first);
  int childFd = pair.second;  // a plain variable: the POSIX-call lambdas capture it
  if (!channel) return false;
  // An object that leaves its channel full holds the kernel no longer than the watchdog's time.
  // (The watchdog is at most a day, well within an int of milliseconds.)
  channel->SetSendLimit(static_cast<int>(boot_.watchdogSeconds) * 1000);
  output_.Flush();  // the child must not write the kernel's buffered output again
  std::fflush(nullptr);
  const pid_t kernel = getpid();
  pid_t pid = QBX_POSIX_CALL(fork());
  if (pid == -1) {
    QBX_POSIX_CALL(close(childFd));
    return false;
  }
  if (pid == 0) {
    // Child: only async-signal-safe work would be strictly needed; the kernel is single-threaded,
    // so setenv before exec is fine. The program keeps its standard streams and its own channel,
    // nothing else: not the kernel's files, not the other objects' channels, not what the kernel
    // itself inherited. It dies with the kernel, and runs in a process group of its own, so that
    // a terminal's Ctrl-C reaches the kernel alone, which then ends the run in order.
    if (!DieWithKernel(kernel)) std::_Exit(127);
    setpgid(0, 0);
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    int flags = fcntl(childFd, F_GETFD);
    fcntl(childFd, F_SETFD, flags & ~FD_CLOEXEC);
    setenv("QBX_KERNEL_FD", std::to_string(childFd).c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(o.program.executable.c_str()));
    for (auto& a : o.program.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Last before exec, so that the filter is not asked for the set-up's calls.
    if (!isolation_.Apply(boot_.limits.memory)) {
      std::fprintf(stderr, "zelko: cannot isolate %s: %s\n", argv[0], std::strerror(errno));
      std::_Exit(127);
    }
    execv(argv[0], argv.data());
    std::fprintf(stderr, "zelko: cannot start %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
  }
  QBX_POSIX_CALL(close(childFd));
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
  // it, else of itself.
  if (o.inKernel)
    return o.stopped ? Ending{Ending::Kind::kSignal, 9} : Ending{Ending::Kind::kExit, 0};
  if (o.pid <= 0) return {};
  int status = 0;
  pid_t done = 0;
  for (;;) {
    done = QBX_POSIX_CALL(waitpid(o.pid, &status, WNOHANG));
    if (done != 0 || WallNs() >= deadlineNs) break;
    timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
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
  const int ended = EndOrphans(objects);
  if (ended == 0) return;
  Log(who + ": ended " + std::to_string(ended) + (ended == 1 ? " process " : " processes ") +
      whose + " left behind");
}

}  // namespace host::kernel
