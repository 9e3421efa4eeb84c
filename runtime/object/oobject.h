// Base class of the eight robot objects. The life-cycle entries call Init/Start/Stop/Destroy, which
// run the object's DoInit/DoStart/DoStop/DoDestroy and reply {2, status} to the kernel.
#pragma once

#include "runtime/object/system_event.h"
#include "runtime/proxies/object_manager_proxy.h"
#include "runtime/proxies/service_manager_proxy.h"
#include "runtime/types.h"

class OObject {
 public:
  OObject();  // myOID_ := -1, then WhoAmI
  virtual ~OObject();

  [[nodiscard]] virtual OStatus DoInit(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStart(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStop(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoDestroy(const OSystemEvent& event);

  [[nodiscard]] OStatus Init(const OSystemEvent& event);
  [[nodiscard]] OStatus Start(const OSystemEvent& event);
  [[nodiscard]] OStatus Stop(const OSystemEvent& event);
  // Also drops the object's service entries at the service manager, whatever DoDestroy returned.
  [[nodiscard]] OStatus Destroy(const OSystemEvent& event);

  [[nodiscard]] OStatus RegisterServiceEntry(const OServiceEntry& entry, const char* name);

  OID myOID_;

  // Process-wide proxies, built by static construction before the object instance.
  static OServiceManagerProxy serviceManager_;
  static OObjectManagerProxy objectManager_;
};

// Replies the life-cycle status {2, status}; returns the kernel's Reply result.
[[nodiscard]] OStatus ReplyLifeCycleStatus(OStatus status);
