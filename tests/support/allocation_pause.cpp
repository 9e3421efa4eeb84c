// The pause depth lives apart from the counting operator new, so that the fake kernel can pause
// the count in every test without replacing operator new in the tests that never count.
#include "tests/support/allocation_guard.h"

namespace qbxtest {

thread_local int allocationPauseDepth = 0;

AllocationPause::AllocationPause() { ++allocationPauseDepth; }
AllocationPause::~AllocationPause() { --allocationPauseDepth; }

}  // namespace qbxtest
