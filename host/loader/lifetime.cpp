// An object process lives no longer than its kernel, and what the object forks no longer than the
// object.
//
// The kernel starts each program with SIGKILL as its parent-death signal. The loader turns it into
// SIGCONT: when the kernel dies, a stopped object resumes, every object sees its channel end and
// leaves through KernelGone (the simulated robot writes out its trace), and one that has not left
// 2 s later (it blocks or spins without calling the kernel) is ended by SIGALRM, whose default
// action ends the process.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/common/posix_call.h"
#include "host/loader/loader.h"

namespace host::loader {
namespace {

constexpr unsigned kLeaveSeconds = 2;

pid_t kernel = -1;   // this process's parent while the kernel lives
pid_t forking = -1;  // the process that forks, as seen just before

void AtParentDeath(int) {
  // SIGCONT also comes from job control: only a new parent means that the kernel has gone.
  if (getppid() != kernel) alarm(kLeaveSeconds);
}

void BeforeFork() { forking = getpid(); }

void InForkedChild() {
  // The object may have died between fork and here: then the child was handed on already.
  if (QBX_POSIX_TRY(prctl(PR_SET_PDEATHSIG, SIGKILL)) != 0 || getppid() != forking) _exit(127);
}

}  // namespace

void BindLifetime() {
  kernel = getppid();
  struct sigaction action {};
  action.sa_handler = &AtParentDeath;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  QBX_POSIX_CALL(sigaction(SIGCONT, &action, nullptr));
  signal(SIGALRM, SIG_DFL);
  if (QBX_POSIX_TRY(prctl(PR_SET_PDEATHSIG, SIGCONT)) != 0 || getppid() != kernel) {
    std::fprintf(stderr, "zelko loader: the kernel has gone before the start-up\n");
    std::_Exit(2);
  }
  pthread_atfork(&BeforeFork, nullptr, &InForkedChild);
}

}  // namespace host::loader
