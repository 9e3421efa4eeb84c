// What OObject (the robot objects) and OSystemObject (the host's system objects) share: the
// object's own id and the life cycle, whose entries run the object's DoInit/DoStart/DoStop and
// reply {2, status} to the kernel. Each class ends the life cycle with its own Destroy.
#pragma once

#include "runtime/object/system_event.h"
#include "runtime/types.h"

class OLifeCycleBase {
 public:
  OLifeCycleBase();  // myOID_ := -1, then WhoAmI
  virtual ~OLifeCycleBase();
  OLifeCycleBase(const OLifeCycleBase&) = delete;
  OLifeCycleBase& operator=(const OLifeCycleBase&) = delete;

  [[nodiscard]] virtual OStatus DoInit(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStart(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoStop(const OSystemEvent& event);
  [[nodiscard]] virtual OStatus DoDestroy(const OSystemEvent& event);

  [[nodiscard]] OStatus Init(const OSystemEvent& event);
  [[nodiscard]] OStatus Start(const OSystemEvent& event);
  [[nodiscard]] OStatus Stop(const OSystemEvent& event);

  OID myOID_;
};

// Replies the life-cycle status {2, status}; returns the kernel's Reply result.
[[nodiscard]] OStatus ReplyLifeCycleStatus(OStatus status);
