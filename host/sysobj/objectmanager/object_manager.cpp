// OObjectManager: the object manager that objects find by name ("OObjectManager", entry 4). No
// request of this system uses it; entry 4 answers {2, 0} to whatever arrives.
#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"
#include "services/proxies/status_reply.h"

namespace {

class ObjectManager : public OSystemObject {
 public:
  void Request(void*) {
    OStatusReply reply{2, oSUCCESS};
    Reply(&reply, sizeof reply);
  }
};

ObjectManager theManager;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theManager, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theManager, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theManager, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theManager, LifeCycle::kDestroy>},
    {4, &MethodEntry<theManager, &ObjectManager::Request>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
