// How each registered motion ends, and what a stop does to it while it runs: the engines' behaviour
// in words, which no registration carries. Every registered motion must have its row and every
// row must name a registered motion, so a motion added to an engine fails the page until it is
// described here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/tools/motions_page/registrations.h"

namespace host::motions_page {

struct MotionEnding {
  uint32_t mask;
  const char* name;
  const char* ends;  // when the motion ends by itself
  const char* stop;  // what a stop (type=stop) sent while it runs does
};

const std::vector<MotionEnding>& MotionEndings();

// The row of a motion; null when there is none.
const MotionEnding* EndingOf(uint32_t mask, const std::string& name);

// Every registered motion without a row and every row without a registration on any model, one
// line each ("legs motion 'X' has no ending written"); empty when the two agree.
std::vector<std::string> EndingMismatches(const std::vector<Registration>& registered);

}  // namespace host::motions_page
