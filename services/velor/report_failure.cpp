#include "services/velor/report_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/kernel/kernel_calls.h"

namespace VELOR {

// Printed locally until the system log client is linked in.
void LogLine(int priority, const char* format, ...) {
  char text[244];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OID self = -1;
  WhoAmI(&self);
  char line[300];
  int n = std::snprintf(line, sizeof line, "[oid:%08x,prio:%d] %s\n",
                        static_cast<unsigned>(self), priority, text);
  zelko::ConsoleBlock block{0, line, static_cast<size_t>(n)};
  zelko::Exec(zelko::kTrapSpaceConsole, zelko::kTrapConsoleWrite, &block);
}

void ReportFailure(const char* place, const char* what, OStatus code) {
  LogLine(1, "%s : %s %d", place, what, static_cast<int>(code));
}

}  // namespace VELOR
