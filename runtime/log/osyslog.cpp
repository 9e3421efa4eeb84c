/*
 * Formats a line into one shared record, then either calls the logger or prints on the console.
 * The own id and the logger's id are looked up on first need and kept.
 */
#include "runtime/log/osyslog.h"

#include <cstdio>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/proxies/status_reply.h"

namespace {
// An id of -1 means not yet known.
struct LogState {
  OID self = -1;
  OID logger = -1;
  OSyslogMessage record;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

void Syslog_printf(const OSyslogMessage& record) {
  switch (record.priority) {
    // The text is an argument, not the format, so percent signs in it print as they are.
    case -2: ConsolePrintf("%s", record.text); break;
    case -1: ConsolePrintf("%s\n", record.text); break;
    default:
      // Sender 26 with priority 3 gives "[oid:0000001a,prio:3] " before the text.
      ConsolePrintf("[oid:%08x,prio:%ld] %s\n", static_cast<unsigned>(record.sender),
                    static_cast<long>(record.priority), record.text);
  }
}

OStatus vosyslog(long priority, const char* format, va_list args) {
  LogState& s = State();
  if (s.self == -1) {
    (void)WhoAmI(&s.self);  // on failure the id stays -1 and is asked for again next time
    s.record.sender = s.self;
  }
  s.record.priority = static_cast<int32_t>(priority);
  // Text too long for the field is cut, not refused.
  std::vsnprintf(s.record.text, sizeof s.record.text, format, args);
  reinterpret_cast<char*>(&s.record)[sizeof s.record - 1] = 0;
  if (s.logger == -1) {
    OServiceEntry found;
    if (Find("OSystemLogger", &found) != oSUCCESS) {
      // The id stays -1, so the next line searches again and a logger that starts later is found.
      s.logger = -1;
      Syslog_printf(s.record);
      return oFAIL;
    }
    s.logger = found.oid;
  }
  if (s.self == s.logger) {
    Syslog_printf(s.record);
    return oSUCCESS;
  }
  OStatusReply reply;
  if (Call({s.logger, kSystemLoggerLogSelector}, &s.record, sizeof s.record, &reply,
           sizeof reply) != oSUCCESS) {
    return oFAIL;
  }
  return oSUCCESS;
}

OStatus osyslog(long priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  OStatus s = vosyslog(priority, format, args);
  va_end(args);
  return s;
}

OStatus osysprint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OStatus s = vosyslog(-2, format, args);
  va_end(args);
  return s;
}
