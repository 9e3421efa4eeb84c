// The power manager's answers against the records of two senders on every selector: raw records,
// and records whose type word is one of the power manager's types. Virtual time only moves
// forward, as the kernel's does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/sysobj/powermanager/power_manager_state.h"
#include "services/pm/pm_records.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr OID kSenders[2] = {120, 130};
  qbxfuzz::FuzzInput in(data, size);
  host::sysobj::powermanager::PowerManagerState state;
  uint64_t now = 0;
  for (int steps = 0; !in.Done() && steps < 200; ++steps) {
    const uint8_t op = in.Byte();
    const OID sender = kSenders[op >> 7];
    const int32_t selector = (op & 0x40) ? op % 40 : pm::kEntrySelectors[op % pm::kEntryCount];
    std::vector<uint8_t> request = in.Block(300);
    if (request.size() >= 4 && (in.Byte() & 1)) {
      const int32_t type = pm::kTypeTime + in.Byte() % 13;
      std::memcpy(request.data(), &type, sizeof type);
    }
    now += uint64_t{in.Half()} * 1000;
    state.Answer(selector, sender, request.data(), request.size(), now);
    state.Notice(selector, sender, request.data(), request.size());
  }
  state.PowerStatus();
  return 0;
}
