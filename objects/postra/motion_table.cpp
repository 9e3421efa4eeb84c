/*
 * Finds a start command's motion by comparing names in table order, exactly.
 */
#include "objects/postra/motion_table.h"

#include <cstring>

namespace postra {

const MotionEntry* FindMotion(const char* name) {
  for (const MotionEntry& m : kMotions) {
    if (std::strcmp(name, m.name) == 0) return &m;
  }
  return nullptr;
}

}  // namespace postra
