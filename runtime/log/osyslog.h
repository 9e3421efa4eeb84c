// The system's log call. One line is formatted into a 256-byte record and sent to the system
// logger with a synchronous Call; without a logger, or from the logger itself, the line is
// printed on the console instead. Not reentrant: one record is reused for every line.
#pragma once

#include <cstdarg>

#include "runtime/log/syslog_message.h"
#include "runtime/types.h"

// 0 when sent (or printed by the logger itself), 2 when there is no logger or the Call failed.
// Like printf's, the result may be dropped: a missing logger still has the line printed, and no
// caller does anything else for a line that was lost.
OStatus osyslog(long priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Priority -2: printed without prefix or added line break when there is no logger.
OStatus osysprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[nodiscard]] OStatus vosyslog(long priority, const char* format, va_list args);
// The local print: -2 the bare text, -1 the text and a line break, else
// "[oid:%08x,prio:%ld] %s\n".
void Syslog_printf(const OSyslogMessage& record);
