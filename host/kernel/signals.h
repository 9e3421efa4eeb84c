// Signals that end zelko (SIGINT, SIGTERM, SIGHUP): the handler only notes the signal, and the
// kernel, between two steps of the run, ends every object process and the run in order, so that
// nothing of the robot is left behind and the log says why the run ended.
//
// A signal zelko was started with ignored stays ignored, in zelko and in its programs: under
// nohup a hang-up ends neither. SIGPIPE is ignored by zelko, so that output into a pipe whose
// reader has gone fails with EPIPE and is reported by the write that met it like any lost output;
// its programs get the disposition zelko was started with.
#pragma once

namespace host::kernel {

// Notes the dispositions zelko was started with, installs the handlers and ignores SIGPIPE. A
// slow call they interrupt is not restarted.
void CatchInterrupts();
// In a new process that shares the kernel's memory until its exec (raw_call.h): each signal the
// kernel handles or ignores on its own account gets the disposition zelko was started with again,
// so that none runs the kernel's handler there.
void LeaveInterruptsAlone();
// The first of those signals caught, or 0.
int InterruptSignal();

// Thrown by the kernel's run when InterruptSignal() is set; caught where the run is ended.
struct Interrupted {};

}  // namespace host::kernel
