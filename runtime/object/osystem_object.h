// Base class of the host's system objects: the same life cycle as OObject, but Destroy leaves the
// service entries alone (system objects own the registry rather than appear in it).
#pragma once

#include "runtime/object/life_cycle_base.h"
#include "runtime/proxies/object_manager_proxy.h"

class OSystemObject : public OLifeCycleBase {
 public:
  [[nodiscard]] OStatus Destroy(const OSystemEvent& event);

  OObjectManagerProxy objectManager_;
};
