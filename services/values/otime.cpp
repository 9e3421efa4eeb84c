/*
 * Keeps the clock apart from the time zone: local time is derived on demand as clock plus hours
 * times 3600, and setting it converts back. A valid time zone must therefore be stored before
 * local time is used.
 */
#include "services/values/otime.h"

#include "runtime/libc/console_stream.h"
#include "runtime/types.h"

int OTime::Set(int32_t clock, int8_t timeDif) {
  if (!ValidTimeDif(timeDif)) return oINVALID_ARG;
  clock_ = clock;
  timeDif_ = timeDif;
  return 0;
}

int OTime::SetClock(int32_t clock) {
  clock_ = clock;
  return 0;
}

int OTime::SetTimeDif(int8_t timeDif) {
  if (!ValidTimeDif(timeDif)) return oINVALID_ARG;
  timeDif_ = timeDif;
  return 0;
}

int32_t OTime::GetLocalTime() const {
  if (!ValidTimeDif(timeDif_)) return -1;
  return clock_ + timeDif_ * 3600;
}

int OTime::SetLocalTime(int32_t local) {
  if (!ValidTimeDif(timeDif_)) {
    ConsoleOut() << "OTime::SetLocalTime() : Invalid timeDif_." << '\n';
    ConsoleOut().flush();
    clock_ = -1;
    return oFAIL;
  }
  // Inverse of GetLocalTime: with timeDif_ 9, a local time of 32400 stores clock 0.
  clock_ = local - timeDif_ * 3600;
  return 0;
}
