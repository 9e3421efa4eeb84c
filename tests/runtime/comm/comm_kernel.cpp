#include "tests/runtime/comm/comm_kernel.h"

#include "runtime/object/entry_table.h"

namespace qbxtest {

FakeKernel& CommKernel() {
  static auto* kernel = new FakeKernel();
  FakeKernel& k = *kernel;
  k.self = 100;
  k.sender = {-1, -1};
  k.names.clear();
  k.sendStatus = k.callStatus = k.newSharedStatus = k.attachStatus = 0;
  k.onCall = nullptr;
  k.onReceive = nullptr;
  k.sent.clear();
  k.calls.clear();
  k.replies.clear();
  k.console.clear();
  k.log.clear();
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
