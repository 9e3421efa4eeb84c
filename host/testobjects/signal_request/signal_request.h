// A test object's system-call filter lets it signal only its own process. Tests of what happens
// when the kernel or a sibling is signalled at a virtual time run a signaller beside the robot
// (tests/support/signaller.h): a folder, named by QBX_TEST_SIGNALLER in the environment the
// objects inherit, with two FIFOs. The object writes "PID SIGNAL\n" into "requests" and reads the
// signaller's answer, "0\n" or the errno of its kill, from "answers". It blocks meanwhile, so the
// signal has been sent when its invocation goes on, as if it had sent it itself.
#pragma once

#include <sys/types.h>

namespace host::testobjects {

// 0 when the signal was sent, else the errno of the kill. Without a signaller the object's own
// kill() is tried (and its filter refuses it).
int SignalThroughTest(pid_t pid, int signal);

}  // namespace host::testobjects
