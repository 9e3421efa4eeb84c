// The kernel's side of the backstop against shared memory cut short under it
// (host/common/memory_fault.h). A channel's rings cut short end their object through the channel
// itself ("broke its channel: its rings' memory file was cut short"); a region cut short under the
// simulated robot inside this process ends the region's owner here.
#include <string>

#include "host/common/memory_fault.h"
#include "host/kernel/kernel.h"

namespace host::kernel {

// The robot reads zeros from such a region from then on; the owner, who shared it, is ended like
// one that broke its channel. A region its owner deleted before has nobody left to end.
void Kernel::EndOwnersOfCutRegions() {
  for (const int64_t id : TakeCutRegions()) {
    const OID owner = regions_.OwnerOf(static_cast<MemoryRegionID>(id));
    Object* o = owner == -1 ? nullptr : ByOid(owner);
    if (o == nullptr || o->state == Object::State::kDead) continue;
    StopObject(*o, "broke its channel: its region " + std::to_string(id) + " was cut short");
  }
}

}  // namespace host::kernel
