#include "objects/postra/motion_table.h"

#include <cstring>

namespace postra {

const MotionEntry* FindMotion(const char* name) {
  for (const MotionEntry& m : kMotions) {
    // The table names are short; comparing their terminating NUL too makes the match exact.
    if (std::strncmp(name, m.name, std::strlen(m.name) + 1) == 0) return &m;
  }
  return nullptr;
}

}  // namespace postra
