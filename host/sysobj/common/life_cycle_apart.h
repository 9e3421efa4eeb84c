// A host system object that is not built on the object framework serves selectors 0-3 as ordinary
// entries of its protocol; its Init, Start, Stop and Destroy reach the instance through entries
// kept apart from the table. One static of the program says so, before start-up registers the
// table:
//   host::sysobj::LifeCycleApart<theManager> lifeCycleApart;
#pragma once

#include "host/loader/loader.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"

namespace host::sysobj {

template <auto& Instance>
struct LifeCycleApart {
  static constexpr ObjectEntryFunction kEntries[4] = {
      &LifeCycleEntry<Instance, LifeCycle::kInit>,
      &LifeCycleEntry<Instance, LifeCycle::kStart>,
      &LifeCycleEntry<Instance, LifeCycle::kStop>,
      &LifeCycleEntry<Instance, LifeCycle::kDestroy>,
  };
  LifeCycleApart() { loader::TakeLifeCycleApart(kEntries); }
};

}  // namespace host::sysobj
