// The start-up word the podule glue reads (runtime/kernel/podule_glue.h).
#include "runtime/kernel/podule_glue.h"

extern "C" {
uint32_t Sorlan_Podule_Caller_Flags = 0;
}
