#include "host/kernel/signals.h"

#include <signal.h>

#include <initializer_list>

namespace host::kernel {
namespace {

volatile sig_atomic_t caught = 0;

void Note(int signal) {
  if (caught == 0) caught = signal;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void LeaveInterruptsAlone() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int InterruptSignal() { return caught; }

}  // namespace host::kernel
