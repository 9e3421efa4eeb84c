/*
 * Takes an object program through its start-up steps, handing the kernel the entry table and its
 * length in parameter blocks.
 */
#include "runtime/startup/object_startup.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/startup/heap_hooks.h"

void InitGlobals() {}

void RunObjectStartup(void* argument, ObjectEntry* table) {
  uint32_t heapSize;
  // Copying the bytes puts no alignment demand on argument, which must not be null.
  std::memcpy(&heapSize, argument, sizeof heapSize);
  _HeapInitialize(heapSize);
  InitGlobals();
  int32_t count = CountEntryTable(table);
  zelko::RegisterEntryTableBlock registration{count, table};
  int32_t trapped = _Exec(zelko::kTrapSpaceKernel, zelko::kTrapRegisterEntryTable, &registration);
  // Success needs both the trap's own result and the status in the block to be 0.
  if (trapped == 0 && registration.status == 0) {
    zelko::StartupFollowUpBlock followUp{kStartupFollowUpCode, count};
    _Exec(zelko::kTrapSpaceKernel, zelko::kTrapStartupFollowUp, &followUp);
  }
  EndOfStartup();
}

void ObjectStartup(void* argument) { RunObjectStartup(argument, ObjectEntryTable); }
