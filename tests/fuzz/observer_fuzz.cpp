/*
 * Passes each input unchanged to FuzzObserver and returns its result.
 */
#include "tests/fuzz/comm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qbxfuzz::FuzzObserver(data, size);
}
