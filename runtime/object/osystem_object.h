// Base class of the host's system objects: the same life cycle as OObject, but Destroy leaves the
// service entries alone (system objects own the registry rather than appear in it).
#pragma once

#include "runtime/object/system_event.h"
#include "runtime/proxies/object_manager_proxy.h"
#include "runtime/types.h"

class OSystemObject {
 public:
  OSystemObject();  // myOID_ := -1, then WhoAmI
  virtual ~OSystemObject();

  [[nodiscard]] virtual OStatus DoInit(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStart(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStop(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoDestroy(const OSystemEvent& event);

  [[nodiscard]] OStatus Init(const OSystemEvent& event);
  [[nodiscard]] OStatus Start(const OSystemEvent& event);
  [[nodiscard]] OStatus Stop(const OSystemEvent& event);
  [[nodiscard]] OStatus Destroy(const OSystemEvent& event);

  OID myOID_;
  OObjectManagerProxy objectManager_;
};
