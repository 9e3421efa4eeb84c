// Client of the service manager ("OServiceManager"): registers an object's services, drops them
// when the object is destroyed, and asks for the configured connections.
#pragma once

#include "runtime/proxies/system_object_proxy.h"
#include "runtime/types.h"

class OServiceManagerProxy : public OSystemObjectProxy {
 public:
  OServiceManagerProxy() = default;
  ~OServiceManagerProxy() override = default;

  // Find "OServiceManager"; 29 (and oid -1) when it is not there.
  [[nodiscard]] OStatus UpdateServiceEntry() override;

  // Each returns the reply's status word, 29 when the service manager is not found, 2 when the
  // Call fails (logged).
  [[nodiscard]] OStatus RegisterServiceEntry(const OServiceEntry& entry, const char* name);
  [[nodiscard]] OStatus CleanUpServiceEntriesOf(OID oid);
  [[nodiscard]] OStatus Connect();
  [[nodiscard]] OStatus Disconnect();

  OID oid = -1;

 private:
  [[nodiscard]] OStatus Request(const char* place, int32_t selector, const void* request,
                                size_t size);
};
