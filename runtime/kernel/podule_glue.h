// Podule glue: one static instance in the runtime's stub member runs the podule constructors
// (call-table slot 0) at static construction and the podule destructors (slot 1) at static
// destruction, each with 0 and each only while the start-up word Sorlan_Podule_Caller_Flags is 0.
// A caller that runs the podule constructors itself sets the word first.
#pragma once

#include <cstdint>

extern "C" uint32_t Sorlan_Podule_Caller_Flags;  // 0 at load

class Sorlan_Podule_ZELKOPodule_ctor_ {
 public:
  Sorlan_Podule_ZELKOPodule_ctor_();
  ~Sorlan_Podule_ZELKOPodule_ctor_();
  Sorlan_Podule_ZELKOPodule_ctor_(const Sorlan_Podule_ZELKOPodule_ctor_&) = delete;
  Sorlan_Podule_ZELKOPodule_ctor_& operator=(const Sorlan_Podule_ZELKOPodule_ctor_&) = delete;
};
