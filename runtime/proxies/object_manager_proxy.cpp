/*
 * Finds the object manager by name; a failed lookup also clears the entry held from before.
 */
#include "runtime/proxies/object_manager_proxy.h"

#include "runtime/kernel/kernel_calls.h"

OStatus OObjectManagerProxy::UpdateServiceEntry() {
  OServiceEntry found;
  if (Find("OObjectManager", &found) != oSUCCESS) {
    entry = {-1, -1};
    return oSYSTEM_OBJECT_NOT_FOUND;
  }
  entry = {found.oid, 4};
  return oSUCCESS;
}
