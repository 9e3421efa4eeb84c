// Base class of the eight robot objects. The life-cycle entries call Init/Start/Stop/Destroy, which
// run the object's DoInit/DoStart/DoStop/DoDestroy and reply {2, status} to the kernel.
#pragma once

#include "runtime/object/life_cycle_base.h"
#include "runtime/proxies/object_manager_proxy.h"
#include "runtime/proxies/service_manager_proxy.h"

class OObject : public OLifeCycleBase {
 public:
  // Also drops the object's service entries at the service manager, whatever DoDestroy returned.
  [[nodiscard]] OStatus Destroy(const OSystemEvent& event);

  [[nodiscard]] OStatus RegisterServiceEntry(const OServiceEntry& entry, const char* name);

  // Process-wide proxies, built by static construction before the object instance.
  static OServiceManagerProxy serviceManager_;
  static OObjectManagerProxy objectManager_;
};
