// Moved to runtime/proxies/status_reply.h with the object framework that needs it; this header only forwards, for code
// written before the move. Include the runtime header.
#pragma once

#include "runtime/proxies/status_reply.h"
