// OBootCondition: the power manager's boot-condition payload (16 bytes on the wire).
#pragma once

#include <cstddef>
#include <cstdint>

// Holds a boot condition in the exact layout that travels inside a request or reply, with the
// asserts pinning each offset. Shorter constructors keep the remaining defaults: OBootCondition(5)
// gives 5, 10, 0, 4. The padding is named and zeroed so that no indeterminate bytes are sent.
struct OBootCondition {
  OBootCondition() = default;
  explicit OBootCondition(uint16_t c) : condition(c) {}
  OBootCondition(uint16_t c, int32_t v1, uint32_t v2) : condition(c), value1(v1), value2(v2) {}
  OBootCondition(uint16_t c, int32_t v1, uint32_t v2, uint8_t v3)
      : condition(c), value1(v1), value2(v2), value3(v3) {}

  uint16_t condition = 127;
  uint8_t pad0[2] = {};
  int32_t value1 = 10;
  uint32_t value2 = 0;
  uint8_t value3 = 4;
  uint8_t pad1[3] = {};
};
static_assert(sizeof(OBootCondition) == 16);
static_assert(offsetof(OBootCondition, pad0) == 2);
static_assert(offsetof(OBootCondition, value1) == 4);
static_assert(offsetof(OBootCondition, value2) == 8);
static_assert(offsetof(OBootCondition, value3) == 12);
static_assert(offsetof(OBootCondition, pad1) == 13);
