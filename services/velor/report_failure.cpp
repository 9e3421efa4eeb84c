/*
 * Formats a failed request's place, description and numeric code into one log line.
 */
#include "services/velor/report_failure.h"

#include "runtime/log/osyslog.h"

namespace VELOR {

void ReportFailure(const char* place, const char* what, OStatus code) {
  osyslog(1, "%s : %s %d", place, what, static_cast<int>(code));
}

}  // namespace VELOR
