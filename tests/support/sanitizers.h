// Whether the tree is built with AddressSanitizer, for the tests its runtime changes.
#pragma once

#include "host/common/address_sanitizer.h"

namespace qbxtest {

inline constexpr bool kAddressSanitizer = QBX_ADDRESS_SANITIZER == 1;

}  // namespace qbxtest
