// What the platform has in force as joint gains, per joint slot of an engine. Both command buffers
// of an engine share one mirror: a gain set through either buffer is the joint's gain, whichever
// buffer is filled next.
#pragma once

#include <cstdint>
#include <vector>

class JointGainMirror {
 public:
  // A value no uint8 gain can take: the next gain written for the joint is always sent.
  static constexpr uint16_t kUnknown = 0xFFFF;

  // Makes room for n joints; joints already held keep their gains, new ones start at 0.
  void Resize(int32_t n);
  int32_t Size() const { return static_cast<int32_t>(p_.size()); }

  // Another engine may have set the gains since: trust nothing until they are sent again.
  void Forget();

  bool Matches(int32_t joint, uint16_t p, uint16_t i, uint16_t d) const;
  void Store(int32_t joint, uint16_t p, uint16_t i, uint16_t d);
  uint16_t P(int32_t joint) const { return p_[joint]; }
  uint16_t I(int32_t joint) const { return i_[joint]; }
  uint16_t D(int32_t joint) const { return d_[joint]; }

 private:
  std::vector<uint16_t> p_, i_, d_;
};
