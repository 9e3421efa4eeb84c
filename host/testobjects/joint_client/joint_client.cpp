// joint_client: a test object that drives the simulated robot the way a motion engine does.
//
// At Init it reads the robot design, opens every joint locator of that model (and one unknown
// locator), sets and enables gains on two joints. It streams command vectors on its Effector
// subject ("JointClient.Effector.OCommandVectorData.S"), one frame for two joints per vector, from
// two vectors used in turn, each time the robot's observer is ready; and prints the first sensor
// frames that reach its Sensor observer ("JointClient.Sensor.OSensorFrameVectorData.O").
//
// Arguments: the number of vectors to stream (default 8).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"
#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/velor_api.h"

namespace {

constexpr int32_t kSelEffectorControl = 4;
constexpr int32_t kSelEffectorReady = 5;
constexpr int32_t kSelSensorConnect = 6;
constexpr int32_t kSelSensorNotify = 7;

const char* const kHead = "PRM:/r1/c1-Joint2:j1";
const char* const kLeg = "PRM:/r4/c1-Joint2:j1";

std::vector<std::string> Locators(const std::string& design) {
  std::vector<std::string> out = {kHead, "PRM:/r1/c1/c2-Joint2:j2", "PRM:/r1/c1/c2/c3-Joint2:j3"};
  if (design == "QBX-110") {
    out.push_back("PRM:/r1/c1/c2/c3/c4-Joint2:j4");
    out.push_back("PRM:/r6/c1-Joint2:j1");
    out.push_back("PRM:/r6/c2-Joint2:j2");
  }
  for (const char* leg : {"r4", "r2", "r5", "r3"}) {
    std::string r = std::string("PRM:/") + leg;
    out.push_back(r + "/c1-Joint2:j1");
    out.push_back(r + "/c1/c2-Joint2:j2");
    out.push_back(r + "/c1/c2/c3-Joint2:j3");
  }
  return out;
}

class JointClient : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    if (!args.empty()) toSend_ = std::atoi(args[0].c_str());
    char design[32] = {};
    OStatus st = VELOR::GetRobotDesign(design);
    ConsolePrintf("design %s status %d\n", design, st);
    qbx110_ = std::string(design) == "QBX-110";
    for (const std::string& locator : Locators(design)) {
      int32_t id = 0;
      st = VELOR::OpenPrimitiveByLocator(locator.c_str(), &id);
      ConsolePrintf("open %s -> %d id 0x%x\n", locator.c_str(), st, static_cast<unsigned>(id));
      if (locator == kHead) head_ = id;
      if (locator == kLeg) leg_ = id;
    }
    int32_t id = 0;
    st = VELOR::OpenPrimitiveByLocator("PRM:/r9/c1-Joint2:j1", &id);
    ConsolePrintf("open PRM:/r9/c1-Joint2:j1 -> %d id %d\n", st, id);
    ConsolePrintf("gain head -> %d %d\n", VELOR::SetJointGain(head_, 16, 4, 8, 14, 2, 15),
                  VELOR::EnableJointGain(head_));
    ConsolePrintf("gain leg -> %d %d\n", VELOR::SetJointGain(leg_, 24, 0, 10, 14, 2, 15),
                  VELOR::EnableJointGain(leg_));

    for (RCRegion*& buffer : buffers_) {
      MemoryRegionID mem = 0;
      void* base = nullptr;
      if (OStatus status = VELOR::NewCommandVectorData(2, &mem, &base); status != oSUCCESS) {
        ConsolePrintf("JointClient: no command vector: status %d\n", static_cast<int>(status));
        return status;
      }
      buffer = new RCRegion(mem, 0, base, vec::Header(base)->regionSize);
    }
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)effector_.SetReadyEntry({myOID_, kSelEffectorReady});
    (void)sensor_.SetNotifyEntry({myOID_, kSelSensorNotify});
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kSelEffectorControl},
                               "JointClient.Effector.OCommandVectorData.S");
    (void)RegisterServiceEntry({myOID_, kSelSensorConnect},
                               "JointClient.Sensor.OSensorFrameVectorData.O");
    return oSUCCESS;
  }

  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    SendReadyBestEffort(sensor_, objcommASSERT_READY);
    return oSUCCESS;
  }

  void EffectorControl(void* m) {
    // The handler answers the message itself, or prints why it could not.
    (void)effector_.ControlHandler(*static_cast<OControlMessage*>(m), 0,
                                   host::loader::InvocationSize());
  }

  void EffectorReady(void* m) {
    // The handler answers the message itself, or prints why it could not.
    (void)effector_.ReadyHandler(*static_cast<OReadyMessage*>(m), host::loader::InvocationSize());
    if (sent_ < toSend_ && effector_.IsAllReady()) SendNext();
  }

  void SensorConnect(void* m) {
    // The handler answers the message itself, or prints why it could not.
    (void)sensor_.ConnectHandler(*static_cast<OConnectMessage*>(m), 0,
                                 host::loader::InvocationSize());
  }

  void SensorNotify(void* m) {
    ONotifyEvent event;
    if (sensor_.NotifyHandler(*static_cast<ONotifyMessage*>(m), &event,
                              host::loader::InvocationSize()) == oSUCCESS &&
        frames_ < 3) {
      const void* base = event.Data(0);
      auto sample = [&](int item, int s) {
        const VectorItemInfo* info = vec::ItemInfo(base, item);
        return vec::ItemFrames<const OSensorFrameSample>(const_cast<void*>(base), *info)[s].value;
      };
      const VectorItemInfo* first = vec::ItemInfo(base, 0);
      // Distance and the paw of leg 0 (under r4) lie where the objects of each model read them.
      int distance = qbx110_ ? 5 : 3;
      int paw = qbx110_ ? 19 : 18;
      ConsolePrintf(
          "sensor frame %d frames %d items %d head %d %d %d %d acc %d %d %d distance %d %d paw %d "
          "%d\n",
          first->frameNumber, first->numFrames, vec::Header(base)->numItemsInUse, sample(0, 0),
          sample(0, 1), sample(0, 2), sample(0, 3), sample(28, 3), sample(29, 3), sample(30, 3),
          sample(distance, 0), sample(distance, 3), sample(paw, 0), sample(paw, 3));
      ++frames_;
    }
    SendReadyBestEffort(sensor_, objcommASSERT_READY);
  }

 private:
  void SendNext() {
    RCRegion* buffer = buffers_[sent_ % 2];
    if (buffer->NumberOfReference() != 1) {
      ConsolePrintf("buffer %d still held\n", sent_ % 2);
      return;
    }
    void* base = buffer->Base();
    vec::Header(base)->numItemsInUse = 2;
    const int32_t ids[2] = {head_, leg_};
    const int32_t angles[2] = {10000 * (sent_ + 1), -20000 * (sent_ + 1)};
    for (int i = 0; i < 2; ++i) {
      VectorItemInfo* info = vec::ItemInfo(base, i);
      info->dataType = vec::kCommandDataTypeJoint;
      info->primitiveID = ids[i];
      info->numFrames = 1;
      vec::ItemFrames<OCommandFrame>(base, *info)[0] = {angles[i], 0};
    }
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)effector_.SetData(buffer);
    (void)effector_.NotifyObservers();
    ++sent_;
  }

  OSubject effector_;
  OObserver sensor_;
  RCRegion* buffers_[2] = {};
  int32_t head_ = 0;
  int32_t leg_ = 0;
  int toSend_ = 8;
  int sent_ = 0;
  int frames_ = 0;
  bool qbx110_ = true;
};

JointClient theClient;

template <void (JointClient::*Method)(void*)>
void Entry(void* message) {
  (theClient.*Method)(message);
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kSelEffectorControl, &Entry<&JointClient::EffectorControl>},
    {kSelEffectorReady, &Entry<&JointClient::EffectorReady>},
    {kSelSensorConnect, &Entry<&JointClient::SensorConnect>},
    {kSelSensorNotify, &Entry<&JointClient::SensorNotify>},
    {kEntryTableEnd, &ObjectStartup},
};
