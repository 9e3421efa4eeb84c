// Placement of the runtime's process-wide library objects in static construction: after the loader
// has installed the kernel-call layer and before the object instance, whose constructor already
// uses them.
#pragma once

#ifndef QBX_LIBRARY_STATIC
#define QBX_LIBRARY_STATIC __attribute__((init_priority(200)))
#endif
