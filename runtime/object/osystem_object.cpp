/*
 * DoDestroy runs to its end before the kernel gets its status.
 */
#include "runtime/object/osystem_object.h"

OStatus OSystemObject::Destroy(const OSystemEvent& e) { return ReplyLifeCycleStatus(DoDestroy(e)); }
