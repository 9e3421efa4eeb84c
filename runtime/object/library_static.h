// Static construction order of an object program.
//
// On the host the C runtime runs every static constructor before main(), ordered by priority:
//   101      the loader connects to the kernel and installs the call table and the trap;
//   200-299  library statics of runtime/ and services/ (proxies, shared-memory allocator, region
//            pool, region map, self-call list) -- mark their definitions QBX_LIBRARY_STATIC;
//   default  everything else, among it the object's own instance, built last so that its
//            constructor can already ask the kernel (WhoAmI) and use the library statics.
// ObjectStartup's InitGlobals is therefore a no-op on the host: the constructors already ran.
#pragma once

#define QBX_LIBRARY_STATIC __attribute__((init_priority(200)))
