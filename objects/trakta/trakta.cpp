/*
 * Feeds incoming messages into the head's motion arithmetic and turns its results into joint
 * commands. Sensor frames, colour results and motion results are copied into the histories of
 * head, from which FillFrames later takes the angles of the running motion. The three data
 * handlers share one order: accept the notification, copy what is usable, then send ready, even
 * when nothing could be used. Measured angles are found in a sensor vector by primitive ID, so
 * DoInit has to open the joint primitives before the first frame is read.
 */
#include "objects/trakta/trakta.h"

#include <cstring>
#include <iterator>

#include "objects/chromix/cdt_records.h"
#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/log/osyslog.h"

namespace {

constexpr const char* kLocatorJ2 = "PRM:/r1/c1/c2-Joint2:j2";
constexpr const char* kLocatorJ1 = "PRM:/r1/c1-Joint2:j1";
constexpr const char* kLocatorJ3 = "PRM:/r1/c1/c2/c3-Joint2:j3";

// The name comes first here, while RegisterMotions builds each engine row in the order from, to,
// name.
struct Registration {
  const char* name;
  const char* from;
  const char* to;
};

// clang-format off
constexpr Registration kBatch1[] = {
    {"NToHome", "oNeutral", "oHome"},          {"NToStay", "oNeutral", "oStay"},
    {"HomeToStay", "oHome", "oStay"},          {"StayToHome", "oStay", "oHome"},
    {"oMoving", "oStay", "oStay"},             {"StayToCT", "oStay", "oCTracking"},
    {"CTToStay", "oCTracking", "oStay"},       {"oCTracking", "oCTracking", "oCTracking"},
    {"StayToMT", "oStay", "oMTracking"},       {"MTToStay", "oMTracking", "oStay"},
};
// clang-format on
constexpr Registration kBatch2[] = {
    {"oMTracking", "oMTracking", "oMTracking"}, {"StayToStand", "oStay", "oStanding"},
    {"StayToSit", "oStay", "oSitting"},         {"StayToSleep", "oStay", "oSleeping"},
    {"StayToStation", "oStay", "oStation"},     {"StandToStay", "oStanding", "oStay"},
    {"SitToStay", "oSitting", "oStay"},         {"SleepToStay", "oSleeping", "oStay"},
    {"StationToStay", "oStation", "oStay"},
};

// Gains (P, I, D) written with every frame.
struct Gains {
  uint8_t p, i, d;
};
constexpr Gains kGainJ1{10, 8, 12};
constexpr Gains kGainJ2{13, 8, 11};
constexpr Gains kGainJ3{16, 8, 12};

// Data item 0 of a notification with at least `size` bytes, or null.
const void* FirstItem(const ONotifyEvent& event, size_t size) {
  // The size test keeps the callers' fixed-size copy inside the region. The pointer leads into the
  // received region itself, so callers copy from it before they send ready.
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  if (region == nullptr || region->Base() == nullptr || region->Size() < size) return nullptr;
  return region->Base();
}

}  // namespace

// Selects the next batch: 0 sends kBatch1, 1 sends kBatch2, and from 2 on nothing is left to send.
int32_t TRAKTA::registrationCount = 0;
// Item indexes in the order j1, j2, j3, which differs from the buffer's joint order j2, j1, j3. -1
// means not found yet.
int32_t TRAKTA::jointItem[3] = {-1, -1, -1};

OStatus TRAKTA::DoInit(const OSystemEvent&) {
  // Three joints and one frame per command vector. A failure returns before any primitive is
  // opened or any entry registered.
  if (const OStatus made = AllocateCommandBuffers(3, 1); made != oSUCCESS) return made;
  OpenJointPrimitive(kJointJ1, kLocatorJ1);
  OpenJointPrimitive(kJointJ2, kLocatorJ2);
  OpenJointPrimitive(kJointJ3, kLocatorJ3);
  RegisterSharedEntries();
  RegisterObserverEntry(&ImageCdt, "TRAKTA.Image.CdtResults.O", kImageCdtConnect, kImageCdtNotify);
  RegisterObserverEntry(&ImageMdt, "TRAKTA.Image.MDTData.O", kImageMdtConnect, kImageMdtNotify);
  return oSUCCESS;
}

OStatus TRAKTA::DoStart(const OSystemEvent&) {
  Started(Cntrl, Sensor, ImageCdt, ImageMdt);
  return oSUCCESS;
}

OStatus TRAKTA::DoStop(const OSystemEvent&) {
  Stopped(Cntrl, Sensor, ImageCdt, ImageMdt);
  return oSUCCESS;
}

// Sends at most one batch per call. A send that fails leaves registrationCount as it was, so the
// next call tries the same batch again.
void TRAKTA::RegisterMotions() {
  using Row = MotionEngine::Row;
  auto send = [this](const Registration* table, size_t n, bool last) {
    // Sized by kBatch1, the longer table with 10 rows against 9 in kBatch2; a table longer than
    // kBatch1 would write past the end.
    Row rows[std::size(kBatch1)];
    for (size_t r = 0; r < n; ++r)
      rows[r] = Row{table[r].from, table[r].to, table[r].name, nullptr, nullptr};
    return SendRegistrationBatch(rows, n, last);
  };
  bool sent = false;
  if (registrationCount == 0) {
    sent = send(kBatch1, std::size(kBatch1), false);
  } else if (registrationCount == 1) {
    sent = send(kBatch2, std::size(kBatch2), true);
  } else {
    sent = Register.IsAnyReady() != 0;  // nothing left to send
  }
  if (sent) ++registrationCount;
}

bool TRAKTA::StartMotion(const KinexMessage& command) {
  // echo.customBlock goes along because it keeps the last head block, whose duration is repeated
  // when a later command brings none.
  return head.Start(command.name, command.customBlock, echo.customBlock);
}

void TRAKTA::SetHeadTarget(const uint8_t (&customBlock)[kCustomBlockSize]) {
  head.SetHeadTarget(customBlock, echo.customBlock);
}

void TRAKTA::LogUnknownMotion(const char* name) {
  osyslog(motion_engine::kLogPriority, "%s", kReceiveCntrlError);
  osyslog(motion_engine::kLogPriority, "  Motion Name is Unknown. %s", name);
}

int TRAKTA::ReceiveCntrl(void* message) {
  if (ReceiveCommand(*static_cast<const ONotifyMessage*>(message))) {
    FollowUpCommand();
  }
  return 0;
}

int32_t TRAKTA::LookUpPrimitive(const SensorFrameView& frame, int32_t primitiveID) {
  // The first item with the ID wins; its index is the position that RecordHeadSamples reads from.
  for (int32_t i = 0; i < frame.Items(); ++i) {
    if (frame.Info(i).primitiveID == primitiveID) return i;
  }
  osyslog(motion_engine::kLogPriority, "TRAKTA::LookUpPrimitive() Cannot find ID[%x]",
          static_cast<unsigned>(primitiveID));
  return -1;
}

int TRAKTA::ReceiveSensor(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)Sensor.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const int n = event.NumOfData();
  // When a notification carries several regions, only the last one is read.
  const RCRegion* region = n > 0 ? event.RCData(n - 1) : nullptr;
  // The vector's type is not checked: any vector whose item table lies inside the region is read.
  const SensorFrameView frame(region != nullptr ? region->Base() : nullptr,
                              region != nullptr ? region->Size() : 0);
  if (frame.Items() > 0) {
    const VectorItemInfo& first = frame.Info(0);
    // Number of the newest frame in item 0: a first frame of 100 with 4 frames gives 103.
    lastFrame = first.frameNumber + first.numFrames - 1;
    // Looked up again with every frame until j1 is found.
    if (jointItem[0] == -1) {
      jointItem[0] = LookUpPrimitive(frame, buffer[0].PrimitiveID(kJointJ1));
      jointItem[1] = LookUpPrimitive(frame, buffer[0].PrimitiveID(kJointJ2));
      jointItem[2] = LookUpPrimitive(frame, buffer[0].PrimitiveID(kJointJ3));
    }
    RecordHeadSamples(frame);
  }
  // Sent after the samples are stored, since nothing may read the region once it has been given
  // back.
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
  return 0;
}

void TRAKTA::RecordHeadSamples(const SensorFrameView& frame) {
  // The indexes are kept from an earlier vector, so j1's is checked against the item count of this
  // one.
  if (jointItem[0] < 0 || jointItem[0] >= frame.Items()) return;
  const VectorItemInfo& j1 = frame.Info(jointItem[0]);
  // j1 sets the sample count and the frame numbers for all three joints. Counts outside 0 to 16
  // drop the whole vector, and 0 records nothing.
  const int32_t n = j1.numFrames;
  if (n < 0 || n > 16) return;
  // A joint whose item is missing or too short records 0.
  if (!frame.Has(jointItem[0], n)) return;
  const bool hasJ2 = frame.Has(jointItem[1], n);
  const bool hasJ3 = frame.Has(jointItem[2], n);
  for (int32_t i = 0; i < n; ++i) {
    // Each sample gets its own frame number, so an item starting at frame 200 with 4 frames
    // records 200 to 203. ElapsedSensorMs counts 8 ms for each step between these numbers.
    head.RecordHead(HeadSample{frame.Value(jointItem[0], i),
                               hasJ2 ? frame.Value(jointItem[1], i) : 0,
                               hasJ3 ? frame.Value(jointItem[2], i) : 0, j1.frameNumber + i});
  }
}

int TRAKTA::ReceiveCdtResults(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)ImageCdt.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  if (const void* data = FirstItem(event, sizeof(CdtResults))) {
    CdtResults result;
    // Copied into a local so that the recording does not depend on the region's alignment or
    // lifetime.
    std::memcpy(&result, data, sizeof result);
    head.RecordColour(result);
  }
  SendReadyBestEffort(ImageCdt, objcommASSERT_READY);
  return 0;
}

int TRAKTA::ReceiveMDTData(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)ImageMdt.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  if (const void* data = FirstItem(event, sizeof(MDTData))) {
    MDTData result;
    std::memcpy(&result, data, sizeof result);
    head.RecordMotion(result);
  }
  SendReadyBestEffort(ImageMdt, objcommASSERT_READY);
  return 0;
}

int32_t TRAKTA::FillFrames(JointCommandBuffer& b, int32_t maxFrames) {
  // Fill decides how many frames are written and moves busy to kCompleteDue when the motion ends;
  // the lambda only stores one frame. All three joints are set for each frame, with the same gains
  // in every motion.
  return head.Fill(maxFrames, &busy, [&b](int32_t frame, const HeadAngles& a) {
    b.SetJointValue(kJointJ1, frame, a.j1, kGainJ1.p, kGainJ1.i, kGainJ1.d);
    b.SetJointValue(kJointJ2, frame, a.j2, kGainJ2.p, kGainJ2.i, kGainJ2.d);
    b.SetJointValue(kJointJ3, frame, a.j3, kGainJ3.p, kGainJ3.i, kGainJ3.d);
  });
}
