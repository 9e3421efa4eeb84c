// The designed robot's answers against raw records on every selector, for both designs.
#include <cstdint>
#include <vector>

#include "host/sysobj/designedrobot/designed_robot_requests.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxfuzz::FuzzInput in(data, size);
  const std::string design = (in.Byte() & 1) ? "QBX-120" : "QBX-110";
  while (!in.Done()) {
    const int32_t selector = in.Byte() % 20;
    const std::vector<uint8_t> request = in.Block(300);
    host::sysobj::designedrobot::Answer(selector, request.data(), request.size(), design);
  }
  return 0;
}
