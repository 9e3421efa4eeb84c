// Moved to runtime/proxies/object_manager_proxy.h with the object framework that needs it; this header only forwards, for code
// written before the move. Include the runtime header.
#pragma once

#include "runtime/proxies/object_manager_proxy.h"
