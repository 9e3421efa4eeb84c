// OObjectManager: the object manager that objects find by name ("OObjectManager", entry 4). No
// request of this system uses it; entry 4 answers {2, 0} to whatever arrives.
#include "host/sysobj/common/reply.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"

namespace {

class ObjectManager : public OSystemObject {
 public:
  void Request(void*) { host::sysobj::ReplyStatus(oSUCCESS); }
};

ObjectManager theManager;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theManager),
    {4, &MethodEntry<theManager, &ObjectManager::Request>},
    {kEntryTableEnd, &ObjectStartup},
};
