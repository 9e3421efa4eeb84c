#include "runtime/startup/rtsys_exit.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/startup/rtsys_console.h"

void rtsys_abort() {
  rtsysPut("abort() called\n");
  // The loader never lets ExitInvocation come back; should a kernel do so, keep ending.
  for (;;) ExitInvocation(0, 0);
}

int rtsys_atexit(void (*)()) { return 0; }
