// The life-cycle event handed to DoInit, DoStart, DoStop and DoDestroy.
#pragma once

#include <cstdint>

class OSystemEvent {
 public:
  OSystemEvent(unsigned long reason, void* param, uint32_t paramSize)
      : reason_(reason), param_(param), paramSize_(paramSize) {}

  unsigned long Reason() const { return reason_; }
  uint32_t ParamSize() const { return paramSize_; }
  // Null when the event carries no parameter.
  void* Param() const { return paramSize_ == 0 ? nullptr : param_; }

 private:
  unsigned long reason_;
  void* param_;
  uint32_t paramSize_;
};
