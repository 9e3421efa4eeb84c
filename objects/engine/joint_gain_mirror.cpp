/*
 * Plain storage in three parallel arrays that Resize grows together, so an index is valid in each
 * while it is below Size(); Matches compares and Store overwrites, and the sending is left to the
 * caller.
 */
#include "objects/engine/joint_gain_mirror.h"

#include <algorithm>

void JointGainMirror::Resize(int32_t n) {
  if (n <= Size()) return;
  p_.resize(n, 0);
  i_.resize(n, 0);
  d_.resize(n, 0);
}

void JointGainMirror::Forget() {
  std::fill(p_.begin(), p_.end(), kUnknown);
  std::fill(i_.begin(), i_.end(), kUnknown);
  std::fill(d_.begin(), d_.end(), kUnknown);
}

bool JointGainMirror::Matches(int32_t joint, uint16_t p, uint16_t i, uint16_t d) const {
  return p_[joint] == p && i_[joint] == i && d_[joint] == d;
}

void JointGainMirror::Store(int32_t joint, uint16_t p, uint16_t i, uint16_t d) {
  p_[joint] = p;
  i_[joint] = i;
  d_[joint] = d;
}
