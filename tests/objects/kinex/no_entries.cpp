// The unit-test program has no entry table: the self-call mailbox finds no entry in it.
#include "runtime/object/entry_table.h"

ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
