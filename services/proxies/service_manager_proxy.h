// Moved to runtime/proxies/service_manager_proxy.h with the object framework that needs it; this header only forwards, for code
// written before the move. Include the runtime header.
#pragma once

#include "runtime/proxies/service_manager_proxy.h"
