// QBX_ADDRESS_SANITIZER: 1 when this translation unit is built with AddressSanitizer, else 0, for
// the code its runtime changes. g++ says so with __SANITIZE_ADDRESS__, clang 14 only through
// __has_feature. A macro, so that #if can test it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QBX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QBX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QBX_ADDRESS_SANITIZER
#define QBX_ADDRESS_SANITIZER 0
#endif
