// Fuzz drivers of the subject's and the observer's message handlers. Each input is a sequence of
// operations: messages of any bytes delivered to a handler (from the rightful sender or another
// one), and the object's own calls in between. Used by the libFuzzer targets and, with a few fixed
// inputs, by an ordinary test so that the drivers stay built and working.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qbxfuzz {

int FuzzSubject(const uint8_t* data, size_t size);
int FuzzObserver(const uint8_t* data, size_t size);

}  // namespace qbxfuzz
