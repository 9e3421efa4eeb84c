// Rangix against the records its peers send: sensor frames from the robot (the vector's header,
// item table and samples) and clients' PsdCntrl rules, with observers of its results joining and
// acknowledging in between. The first byte picks the robot design.
// The statuses of the calls are dropped: the driver looks for crashes and sanitizer reports.
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/rangix/psd_records.h"
#include "objects/rangix/rangix.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sensing/frame_input.h"
#include "tests/fuzz/sensing/tail_region.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/observers_gone.h"

namespace {

constexpr OID kRobot = 400;
constexpr OID kClients[2] = {320, 330};

// A rule naming one of the client's observers with the right magic, or raw bytes.
std::vector<uint8_t> RuleFromInput(qbxfuzz::FuzzInput& in, OID client) {
  if ((in.Byte() & 3) == 0) return in.Block(64);
  PsdCntrl rule{};
  rule.observer = {(in.Byte() & 7) ? client : static_cast<OID>(in.Word()), 21 + in.Byte() % 2};
  rule.command = in.Byte() % 3;
  rule.mode = static_cast<int32_t>(in.Byte() % 8) - 1;
  rule.th1 = static_cast<int32_t>(in.Word());
  rule.th2 = static_cast<int32_t>(in.Word());
  rule.th3 = static_cast<int32_t>(in.Word());
  std::memcpy(rule.magic, kPsdCntrlMagic, sizeof rule.magic);
  std::vector<uint8_t> bytes(sizeof rule);
  std::memcpy(bytes.data(), &rule, sizeof rule);
  bytes.resize(kPsdCntrlReadSize + in.Byte() % 4);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxtest::SensingRig rig;
  qbxfuzz::FreeDeletedRegions(rig.kernel);  // of the objects of earlier inputs
  static qbxfuzz::TailRegion frames(rig.kernel, 20480);
  static qbxfuzz::TailRegion rules(rig.kernel, 64);
  qbxfuzz::FuzzInput in(data, size);
  rig.design = (in.Byte() & 1) ? "QBX-120" : "QBX-110";
  const OSystemEvent event(0, nullptr, 0);
  Rangix r;
  (void)r.DoInit(event);
  rig.ConnectObserver(r.Sensor, kRobot);
  for (OID client : kClients) rig.ConnectObserver(r.ParamCntrl, client);
  (void)r.DoStart(event);
  std::vector<uint8_t> last;
  int32_t frameNumber = 0;
  for (int steps = 0; !in.Done() && steps < 400; ++steps) {
    const uint8_t op = in.Byte();
    const OID client = kClients[op >> 7];
    switch (op % 5) {
      case 0: {
        last = qbxfuzz::SensorFrameFromInput(in, frameNumber += 4);
        ONotifyMessage m = frames.Notice({kRobot, 12}, last);
        const auto race = frames.Race(in);
        r.ReceiveSensor(&m);
        break;
      }
      case 1:
        for (int n = in.Byte() % 16; n > 0; --n) {
          ONotifyMessage m = frames.Notice({kRobot, 12}, last);
          const auto race = frames.Race(in);
          r.ReceiveSensor(&m);
        }
        break;
      case 2: {
        ONotifyMessage m = rules.Notice({client, 12}, RuleFromInput(in, client));
        r.ReceiveParamCntrl(&m);
        break;
      }
      case 3: rig.AddObserver(r.Result, client, in.Byte() & 1); break;
      default: rig.AssertReady(r.Result, client);
    }
    rig.kernel.sent.clear();
    rig.kernel.console.clear();
  }
  (void)r.DoStop(event);
  qbxtest::ObserversGone(rig.kernel, r.Result);
  return 0;
}
