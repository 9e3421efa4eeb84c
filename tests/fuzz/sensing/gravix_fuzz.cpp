// Gravix against the records its peers send: sensor frames from the robot (the vector's header,
// item table and samples), joint-gain requests from clients and records on the Kinex input, with
// the acknowledgements of its observers in between. The first byte picks the robot design.
// The statuses of the calls are dropped: the driver looks for crashes and sanitizer reports.
#include <cstdint>
#include <vector>

#include "objects/gravix/gravix.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sensing/frame_input.h"
#include "tests/fuzz/sensing/tail_region.h"
#include "tests/objects/gravix/gravix_load.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/observers_gone.h"

namespace {

constexpr OID kRobot = 400;
constexpr OID kKinex = 410;
constexpr OID kRequester = 300;
constexpr OID kReceiver = 310;
constexpr OID kClient = 320;

void SetFrameNumber(std::vector<uint8_t>& frame, int32_t number) {
  constexpr size_t at = vec::kHeaderSize + offsetof(VectorItemInfo, frameNumber);
  if (frame.size() >= at + 4) std::memcpy(frame.data() + at, &number, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxtest::SensingRig rig;
  qbxfuzz::FreeDeletedRegions(rig.kernel);  // of the objects of earlier inputs
  static qbxfuzz::TailRegion frames(rig.kernel, 20480);
  static qbxfuzz::TailRegion requests(rig.kernel, 256);
  qbxfuzz::FuzzInput in(data, size);
  LoadGravix();  // every input runs a freshly loaded Gravix
  rig.design = (in.Byte() & 1) ? "QBX-120" : "QBX-110";
  const OSystemEvent event(0, nullptr, 0);
  Gravixsensor g;
  (void)g.DoInit(event);
  rig.ConnectObserver(g.UpdateData, kRobot);
  rig.ConnectObserver(g.UpdateKinex, kKinex);
  rig.ConnectObserver(g.JointGainObserver, kRequester);
  rig.AddObserver(g.ControlE, kClient, true);
  rig.AddObserver(g.ControlC, kClient, true);
  rig.AddObserver(g.JointGainSubject, kReceiver, false);
  (void)g.DoStart(event);
  std::vector<uint8_t> last;
  int32_t frameNumber = 0;
  for (int steps = 0; !in.Done() && steps < 400; ++steps) {
    switch (in.Byte() % 7) {
      case 0: {
        last = qbxfuzz::SensorFrameFromInput(in, frameNumber += 4);
        ONotifyMessage m = frames.Notice({kRobot, 12}, last);
        const auto race = frames.Race(in);
        g.ReceiveSensor(&m);
        break;
      }
      case 1:
        for (int n = in.Byte() % 40; n > 0; --n) {
          SetFrameNumber(last, frameNumber += 4);
          ONotifyMessage m = frames.Notice({kRobot, 12}, last);
          const auto race = frames.Race(in);
          g.ReceiveSensor(&m);
        }
        break;
      case 2: {
        ONotifyMessage m = requests.Notice({kRequester, 12}, in.Block(64));
        g.ReceiveJointGain(&m);
        break;
      }
      case 3: {
        ONotifyMessage m = requests.Notice({kKinex, 12}, in.Block(256));
        g.ReceiveUpdateKinex(&m);
        break;
      }
      case 4:
        rig.AssertReady(g.JointGainSubject, kReceiver);
        g.ReadyJointGain();
        break;
      case 5:
        rig.AssertReady(g.ControlE, kClient);
        rig.AssertReady(g.ControlC, kClient);
        g.ReadyEvents();
        break;
      default: g.ControlEvents(static_cast<int>(in.Byte() % 8));
    }
    rig.kernel.sent.clear();
    rig.kernel.console.clear();
  }
  (void)g.DoStop(event);
  for (OSubject* s : {&g.ControlE, &g.ControlC, &g.ControlKinex, &g.JointGainSubject}) {
    qbxtest::ObserversGone(rig.kernel, *s);
  }
  return 0;
}
