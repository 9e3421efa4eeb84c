// Signals that end zelko (SIGINT, SIGTERM, SIGHUP): the handler only notes the signal, and the
// kernel, between two steps of the run, ends every object process and the run in order, so that
// nothing of the robot is left behind and the log says why the run ended.
#pragma once

namespace host::kernel {

// Installs the handlers. A slow call they interrupt is not restarted.
void CatchInterrupts();
// In a new process that shares the kernel's memory until its exec: those signals take their
// default action again, so that none runs the kernel's handler there.
void LeaveInterruptsAlone();
// The first of those signals caught, or 0.
int InterruptSignal();

// Thrown by the kernel's run when InterruptSignal() is set; caught where the run is ended.
struct Interrupted {};

}  // namespace host::kernel
