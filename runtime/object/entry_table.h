// The entry table an object program hands to the kernel at start-up: {selector, entry} pairs in any
// order, ended by {-1, ObjectStartup}. Selectors 0-3 are Init, Start, Stop and Destroy; 4 and up
// the per-service entries of each object.
//
// The table stays inside its program (the kernel learns only the selectors), so it holds plain
// function addresses.
#pragma once

#include <cstdint>

// An entry function gets the message that started the invocation; the buffer belongs to the
// loader and lives until the invocation ends.
using ObjectEntryFunction = void (*)(void* message);

struct ObjectEntry {
  int32_t selector;
  ObjectEntryFunction entry;
};

inline constexpr int32_t kEntryTableEnd = -1;
inline constexpr int32_t kSelectorInit = 0;
inline constexpr int32_t kSelectorStart = 1;
inline constexpr int32_t kSelectorStop = 2;
inline constexpr int32_t kSelectorDestroy = 3;

// Defined by each object program.
extern ObjectEntry ObjectEntryTable[];
// The self-call mailbox's lookup. The runtime's default answers null (no entry); a program that
// takes self-calls defines its own, as Kinex does by scanning its table (ScanEntryTable).
ObjectEntryFunction GetEntryBySelector(int selector);

// The first entry with that selector before the terminator, or null.
ObjectEntryFunction ScanEntryTable(const ObjectEntry* table, int selector);
// Number of entries before the terminator.
int32_t CountEntryTable(const ObjectEntry* table);
