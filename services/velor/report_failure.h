// Log lines of the services functions. ReportFailure writes the line every services function writes
// when a platform request fails: "<place> : <what> <code>" at the error priority 1.
#pragma once

#include "runtime/types.h"

namespace VELOR {
void ReportFailure(const char* place, const char* what, OStatus code);
void LogLine(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
}
