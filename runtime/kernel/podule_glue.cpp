/*
 * Ties the podule constructors and destructors to one object's lifetime; the flag is read afresh
 * at each end.
 */
#include "runtime/kernel/podule_glue.h"

#include "runtime/kernel/kernel_calls.h"

Sorlan_Podule_ZELKOPodule_ctor_::Sorlan_Podule_ZELKOPodule_ctor_() {
  if (Sorlan_Podule_Caller_Flags == 0) Sorlan_Podule_call_podule_ctors_ZELKOPodule_(0);
}

Sorlan_Podule_ZELKOPodule_ctor_::~Sorlan_Podule_ZELKOPodule_ctor_() {
  if (Sorlan_Podule_Caller_Flags == 0) Sorlan_Podule_call_podule_dtors_ZELKOPodule_(0);
}
