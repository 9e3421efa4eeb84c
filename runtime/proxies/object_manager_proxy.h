// Client of the object manager ("OObjectManager"). It keeps the object manager's entry; the
// objects of this system send it no request.
#pragma once

#include "runtime/proxies/system_object_proxy.h"
#include "runtime/types.h"

class OObjectManagerProxy : public OSystemObjectProxy {
 public:
  OObjectManagerProxy() = default;
  ~OObjectManagerProxy() override = default;

  // Find "OObjectManager": {oid, 4} and 0, or {-1, -1} and 29.
  [[nodiscard]] OStatus UpdateServiceEntry() override;

  OServiceEntry entry{-1, -1};
};
