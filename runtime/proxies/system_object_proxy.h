// Common base of the proxies of the platform's system objects. Each proxy finds its system object
// by name on its first request and again after every failed lookup.
#pragma once

#include "runtime/status.h"

class OSystemObjectProxy {
 public:
  virtual ~OSystemObjectProxy() = default;
  // Looks the system object up; 0 on success, the proxy's "not found" status otherwise.
  [[nodiscard]] virtual OStatus UpdateServiceEntry() = 0;
};

// The synchronous request step shared by every proxy: Call, and on failure log
// "<place> : Call() error <code>" at priority 1 and answer oFAIL; otherwise 0.
[[nodiscard]] OStatus ProxyCall(const char* place, OServiceEntry target, const void* request,
                                size_t size, void* reply, size_t replySize);
