// The default self-call lookup: a program that names no entries for its self-call mailbox gets
// none. Weak, so that a program defining its own lookup (Kinex scans its entry table) replaces it
// wherever that definition sits in the link.
#include "runtime/object/entry_table.h"

__attribute__((weak)) ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
