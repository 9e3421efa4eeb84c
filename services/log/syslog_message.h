// Moved to runtime/log/syslog_message.h with the object framework that needs it; this header only forwards, for code
// written before the move. Include the runtime header.
#pragma once

#include "runtime/log/syslog_message.h"
