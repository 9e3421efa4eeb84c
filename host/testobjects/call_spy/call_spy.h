// What a test client puts on the wire: the call table's Call slot is wrapped, so that the selector
// of every Call to one object is written down on its way to the kernel, unchanged.
//
//   host::testobjects::CallSpy::Watch("FileSystemManager");
//   OFS::open(...);
//   ConsolePrintf("selectors:%s\n", host::testobjects::CallSpy::Take().c_str());   // " 1"
#pragma once

#include <string>
#include <vector>

#include "runtime/kernel/call_table.h"
#include "runtime/kernel/kernel_calls.h"

namespace host::testobjects {

class CallSpy {
 public:
  using CallFunction = OStatus (*)(OServiceEntry, const void*, size_t, void*, size_t);

  // Starts writing down the selectors of the Calls to the object of that name (once the loader has
  // installed the call table).
  static void Watch(const char* name) {
    State& s = S();
    OServiceEntry target{-1, -1};
    (void)Find(name, &target);
    s.target = target.oid;
    if (s.original == nullptr) {
      s.original =
          reinterpret_cast<CallFunction>(Sorlan_Podule_pGOT_ZELKOPodule_[zelko::kSlotCall]);
      Sorlan_Podule_pGOT_ZELKOPodule_[zelko::kSlotCall] =
          reinterpret_cast<zelko::CallTableEntry>(&Recording);
    }
  }

  // The selectors written down since the last Take, each after a blank; " none" when there are
  // none.
  static std::string Take() {
    std::string text;
    for (int32_t selector : S().selectors) {
      text += ' ';
      text += std::to_string(selector);
    }
    S().selectors.clear();
    return text.empty() ? " none" : text;
  }

 private:
  struct State {
    OID target = -1;
    CallFunction original = nullptr;
    std::vector<int32_t> selectors;
  };
  static State& S() {
    static State state;
    return state;
  }
  [[nodiscard]] static OStatus Recording(OServiceEntry target, const void* msg, size_t size,
                                         void* reply, size_t replySize) {
    if (target.oid == S().target) S().selectors.push_back(target.selector);
    return S().original(target, msg, size, reply, replySize);
  }
};

}  // namespace host::testobjects
