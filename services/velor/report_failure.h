// The log line every services function writes when a platform request fails:
// "<place> : <what> <code>" at the error priority 1.
#pragma once

#include "runtime/types.h"

namespace VELOR {
void ReportFailure(const char* place, const char* what, OStatus code);
}
