// abort and atexit of the robot side.
//
// They carry runtime names: defining abort() or atexit() in a Linux process would replace the C
// library's own, which glibc, libstdc++ and the sanitizers rely on (assert, std::terminate, the
// sanitizers' reports, static destructors). Robot code calls these names instead.
#pragma once

extern "C" {
// Prints "abort() called" and ends the current invocation; the object goes on serving later
// messages. Never returns.
[[noreturn]] void rtsys_abort();
// Records nothing and returns 0: exit functions never run in an object program.
int rtsys_atexit(void (*function)());
}
