// Whether the tree is built with AddressSanitizer, for the tests its runtime changes: g++ defines
// __SANITIZE_ADDRESS__, clang says so only through __has_feature.
#pragma once

namespace qbxtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace qbxtest
