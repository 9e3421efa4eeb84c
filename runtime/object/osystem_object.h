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

  virtual OStatus DoInit(const OSystemEvent& event);
  virtual OStatus DoStart(const OSystemEvent& event);
  virtual OStatus DoStop(const OSystemEvent& event);
  virtual OStatus DoDestroy(const OSystemEvent& event);

  OStatus Init(const OSystemEvent& event);
  OStatus Start(const OSystemEvent& event);
  OStatus Stop(const OSystemEvent& event);
  OStatus Destroy(const OSystemEvent& event);

  OID myOID_;
  OObjectManagerProxy objectManager_;
};
