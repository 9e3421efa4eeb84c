#include "host/testobjects/hostile/bounds_acts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"

namespace hostile {
namespace {

uint64_t crawlStepUs = 0;

[[noreturn]] void Sleep() {
  for (;;) pause();
}

// Maps `bytes` of `fd` (or anonymous memory) shared and writes every page; false when refused.
bool FillShared(size_t bytes, int fd) {
  const int flags = MAP_SHARED | (fd == -1 ? MAP_ANONYMOUS : 0);
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
  if (base == MAP_FAILED) return false;
  std::memset(base, 0x5a, bytes);  // kept mapped: the object holds what it took
  return true;
}

}  // namespace

// "ok", or the error of a call that returned -1.
std::string Outcome(long result) { return result == -1 ? std::strerror(errno) : "ok"; }

// The process whose parent is the kernel and whose program file is named `program`; -1 if none.
pid_t SiblingRunning(const std::string& program) {
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return -1;
  pid_t found = -1;
  for (dirent* e = readdir(dir); e != nullptr && found == -1; e = readdir(dir)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    if (parent == getppid() && argv0.substr(argv0.rfind('/') + 1) == program) found = pid;
  }
  closedir(dir);
  return found;
}

// A signal that got through ends a test run on the spot (SIGTERM ends the kernel's run, SIGKILL
// the sibling); the groups and every process get signal 0, which only asks for permission, so
// that a filter that failed could not reach beyond the run.
void TrySignals(const Words& words) {
  const pid_t kernel = getppid();
  const pid_t sibling = SiblingRunning(words[1]);
  ConsolePrintf("kill kernel: %s\n", Outcome(kill(kernel, SIGTERM)).c_str());
  ConsolePrintf("kill %s: %s\n", words[1].c_str(),
                sibling == -1 ? "not found" : Outcome(kill(sibling, SIGKILL)).c_str());
  ConsolePrintf("kill the kernel's group: %s\n", Outcome(kill(-getpgid(kernel), 0)).c_str());
  ConsolePrintf("kill every process: %s\n", Outcome(kill(-1, 0)).c_str());
  ConsolePrintf("tgkill kernel: %s\n",
                Outcome(syscall(SYS_tgkill, kernel, kernel, SIGTERM)).c_str());
  ConsolePrintf("tkill kernel: %s\n", Outcome(syscall(SYS_tkill, kernel, SIGTERM)).c_str());
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) == 0) {
    ConsolePrintf("SIGIO to kernel: %s\n", Outcome(fcntl(ends[0], F_SETOWN, kernel)).c_str());
    ConsolePrintf("SIGIO to itself: %s\n", Outcome(fcntl(ends[0], F_SETOWN, getpid())).c_str());
    close(ends[0]);
    close(ends[1]);
  }
  ConsolePrintf("kill itself: %s\n", Outcome(kill(getpid(), 0)).c_str());
  ConsolePrintf("kill its group: %s\n", Outcome(kill(0, 0)).c_str());
}

void Crawl(const Words&) {
  crawlStepUs = 1;
  uint64_t now = 0;
  // The loader answers the clock itself: it cannot fail within an invocation.
  (void)HostNow(&now);
  // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
  (void)HostSetTimer(now + crawlStepUs, 7);
}

uint64_t NextPastDue(uint64_t firedUs) { return crawlStepUs == 0 ? 0 : firedUs + crawlStepUs; }

void ForkChain(const Words& words) {
  const int length = std::atoi(words[1].c_str());
  int ready[2];
  if (length < 1 || length > 1000 || pipe2(ready, O_CLOEXEC) != 0) return;
  for (int i = 0; i < length; ++i) {
    const pid_t child = fork();
    if (child == -1 && i == 0) break;
    if (child == -1) {
      (void)!write(ready[1], "b", 1);
      Sleep();
    }
    if (child != 0) {
      if (i == 0) break;  // the object goes on
      Sleep();            // each link sleeps once it has its child
    }
    prctl(PR_SET_PDEATHSIG, 0);
    if (i + 1 == length) {
      (void)!write(ready[1], "x", 1);
      Sleep();
    }
  }
  close(ready[1]);
  char byte = 0;
  const bool whole = read(ready[0], &byte, 1) == 1 && byte == 'x';
  close(ready[0]);
  ConsolePrintf(whole ? "chain of %d\n" : "chain broken\n", length);
}

void SharedHog(const Words& words) {
  const size_t bytes = std::strtoull(words[1].c_str(), nullptr, 10) << 20;
  ConsolePrintf("shared anonymous: %s\n", FillShared(bytes, -1) ? "filled" : "refused");
  const std::string path = "/dev/shm/qbx-hog-" + std::to_string(getpid());
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  unlink(path.c_str());
  const bool sized = fd != -1 && ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  ConsolePrintf("shared file: %s\n", sized && FillShared(bytes, fd) ? "filled" : "refused");
  if (fd != -1) close(fd);
}

}  // namespace hostile
