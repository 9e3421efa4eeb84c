/*
 * Hands tests one process-wide fake kernel, resetting its records and statuses per call, plus the
 * selector table behind GetEntryBySelector.
 */
#include "tests/runtime/comm/comm_kernel.h"

#include "runtime/object/entry_table.h"

namespace qbxtest {

FakeKernel& CommKernel() {
  // Allocated once and never deleted, so destructors that run at exit still find it.
  static auto* kernel = new FakeKernel();
  FakeKernel& k = *kernel;
  k.ClearRecords();
  k.sendStatus = k.callStatus = k.newSharedStatus = k.attachStatus = 0;
  k.detached.clear();
  k.deleted.clear();
  k.allowed.clear();
  SelfEntries().clear();
  return k;
}

std::map<int, void (*)(void*)>& SelfEntries() {
  static std::map<int, void (*)(void*)> entries;
  return entries;
}

}  // namespace qbxtest

ObjectEntryFunction GetEntryBySelector(int selector) {
  auto it = qbxtest::SelfEntries().find(selector);
  return it == qbxtest::SelfEntries().end() ? nullptr : it->second;
}
