/*
 * Walks an entry table row by row up to its -1 row, which even an empty table must have.
 */
#include "runtime/object/entry_table.h"

ObjectEntryFunction ScanEntryTable(const ObjectEntry* table, int selector) {
  for (const ObjectEntry* e = table; e->selector != kEntryTableEnd; ++e) {
    if (e->selector == selector) return e->entry;
  }
  return nullptr;
}

int32_t CountEntryTable(const ObjectEntry* table) {
  int32_t n = 0;
  while (table[n].selector != kEntryTableEnd) ++n;
  return n;
}
