// The service manager's registry against registration and clean-up records of three objects, with
// a configuration of connection pairs over names the records may register, and the lookups the
// manager makes while it connects.
// The statuses of the calls are dropped: the driver looks for crashes and sanitizer reports.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/sysobj/servicemanager/service_registry.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr OID kSenders[3] = {100, 110, 120};
const char* const kNames[] = {"Gravix.ControlE.GravixsensorMessage.S",
                              "Client.Events.GravixsensorMessage.O", "A.B.C.S", "A.B.C.O", "x"};

// A record as it arrives: the handler reads a whole record from a zero-padded buffer.
template <typename Record>
Record Decode(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> padded(bytes);
  padded.resize(std::max(padded.size(), sizeof(Record)), 0);
  Record record;
  std::memcpy(static_cast<void*>(&record), padded.data(), sizeof record);
  return record;
}

std::vector<uint8_t> Registration(qbxfuzz::FuzzInput& in, OID sender) {
  if (in.Byte() & 1) return in.Block(sizeof(ORegisterServiceEntryRequest));
  ORegisterServiceEntryRequest r{};
  r.type = 9;
  r.oid = (in.Byte() & 7) ? sender : static_cast<OID>(in.Word());
  r.selector = in.Byte();
  std::snprintf(r.name, sizeof r.name, "%s", kNames[in.Byte() % std::size(kNames)]);
  std::vector<uint8_t> bytes(sizeof r);
  std::memcpy(bytes.data(), &r, sizeof r);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxfuzz::FuzzInput in(data, size);
  host::sysobj::servicemanager::ServiceRegistry registry;
  registry.Configure({{kNames[0], kNames[1]}, {kNames[2], kNames[3]}, {kNames[2], kNames[1]}});
  std::string why;
  for (int steps = 0; !in.Done() && steps < 300; ++steps) {
    const uint8_t op = in.Byte();
    const OID sender = kSenders[op % 3];
    switch ((op >> 2) % 4) {
      case 0:
      case 1:
        (void)registry.Register(
            sender, Decode<ORegisterServiceEntryRequest>(Registration(in, sender)), &why);
        break;
      case 2:
        (void)registry.CleanUp(sender, Decode<OCleanUpServiceEntriesRequest>(in.Block(16)), &why);
        break;
      default:
        registry.MissingNames();
        for (auto& pair : registry.Pairs()) {
          pair.connected =
              registry.Lookup(pair.names.subject) && registry.Lookup(pair.names.observer);
        }
    }
  }
  return 0;
}
