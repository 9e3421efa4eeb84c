// zelko_badtable: an object program whose entry table names selector 4 twice. The kernel refuses
// the registration; start-up must skip the follow-up and still end.
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {
class BadTable : public OObject {
 public:
  void Nothing(void*) {}
};
BadTable theObject;
}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theObject, LifeCycle::kInit>},
    {4, &MethodEntry<theObject, &BadTable::Nothing>},
    {4, &MethodEntry<theObject, &BadTable::Nothing>},
    {kEntryTableEnd, &ObjectStartup},
};
