// Console output for robot code: nothing in objects/ writes to the Linux stdout directly.
#pragma once

#include <ostream>

// A stream over rtsysWrite(0, ...), flushed at each line end.
std::ostream& ConsoleOut();
// printf to the console; returns the number of characters written (or negative on a format error).
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
