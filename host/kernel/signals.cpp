#include "host/kernel/signals.h"

#include <signal.h>

#include <cstddef>

#include "host/common/posix_call.h"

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
  // Also called in a new process before its exec, where nothing may be logged.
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

void LeaveInterruptsAlone() {
  for (size_t i = 0; i < kCount; ++i) {
    if (!ignoredAtStart[i]) Set(kInterrupts[i], SIG_DFL);
  }
  Set(SIGPIPE, pipeIgnoredAtStart ? SIG_IGN : SIG_DFL);
}

int InterruptSignal() { return caught; }

}  // namespace host::kernel
