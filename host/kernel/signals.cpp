#include "host/kernel/signals.h"

#include <signal.h>
#include <sys/syscall.h>

#include <cstddef>

#include "host/common/posix_call.h"
#include "host/kernel/raw_call.h"

namespace host::kernel {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kCount = sizeof kInterrupts / sizeof kInterrupts[0];

volatile sig_atomic_t caught = 0;
// Set once, before the first program is started, and only read afterwards.
bool ignoredAtStart[kCount] = {};
bool pipeIgnoredAtStart = false;

void Note(int signal) {
  if (caught == 0) caught = signal;
}

bool Ignored(int signal) {
  struct sigaction now {};
  return QBX_POSIX_TRY(sigaction(signal, nullptr, &now)) == 0 && now.sa_handler == SIG_IGN;
}

void Set(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  QBX_POSIX_TRY(sigaction(signal, &action, nullptr));
}

}  // namespace

void CatchInterrupts() {
  for (size_t i = 0; i < kCount; ++i) {
    ignoredAtStart[i] = Ignored(kInterrupts[i]);
    if (!ignoredAtStart[i]) Set(kInterrupts[i], &Note);
  }
  // Ignored by the kernel itself after a first call: the disposition it found then is kept.
  static const bool pipeIgnored = Ignored(SIGPIPE);
  pipeIgnoredAtStart = pipeIgnored;
  Set(SIGPIPE, SIG_IGN);
}

QBX_NEW_PROCESS void LeaveInterruptsAlone() {
  // The Linux kernel's own form of a disposition: no handler runs, so none needs a restorer.
  struct Disposition {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  };
  for (size_t i = 0; i < kCount; ++i) {
    const Disposition leave{SIG_DFL, 0, nullptr, 0};
    if (!ignoredAtStart[i]) RawCall(__NR_rt_sigaction, kInterrupts[i], &leave, nullptr, 8);
  }
  const Disposition pipe{pipeIgnoredAtStart ? SIG_IGN : SIG_DFL, 0, nullptr, 0};
  RawCall(__NR_rt_sigaction, SIGPIPE, &pipe, nullptr, 8);
}

int InterruptSignal() { return caught; }

}  // namespace host::kernel
