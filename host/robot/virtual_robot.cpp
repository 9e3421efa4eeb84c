// OVirtualRobot: the simulated robot as a system object.
//
// Services:
//   observer "OVirtualRobot.Effector.OCommandVectorData.O" -- the engines' command vectors;
//   subject  "OVirtualRobot.Sensor.OSensorFrameVectorData.S" -- a sensor frame every 32 ms;
//   subject  "OVirtualRobot.FbkImageSensor.OFbkImageVectorData.S" -- a camera frame every 32 ms,
//            taken at the last tick of each sensor frame (camera.h), to every observer (an
//            observer's skip count decides which frames reach it);
//   observer "OVirtualRobot.CdtTable.OCdtVectorData.O" -- Chromix's colour table subject; the
//            tables themselves arrive by the set-colour-table control naming Chromix's vector.
// Requests (selectors 4-10): Open, Close, Control of the VELOR functions (vr_requests.h); the
// asynchronous requests are not served here and are logged.
//
// Per 8 ms tick (a platform timer on virtual time): apply the scenario events due, play one frame
// per joint (simulated_robot.h), hand every vector whose last frame played back to its engine with
// a ready, and every fourth tick send one sensor frame to each ready observer. Only the kernel's
// timer, at the time the robot set it for, plays a tick: a message another object sends to the
// tick's entry is refused (one line per sender), so that no object can play the robot ahead of
// virtual time.
//
// Buffers: a command vector's region is the engine's; this object holds one reference while the
// vector is queued. Sensor frame and camera frame vectors are this object's, made once and reused
// when no observer holds them any more. Colour table vectors are Chromix's: attached here once,
// read only, and read when a control names them; a region that cannot be attached, is smaller than
// a colour table vector or holds another kind of vector is refused with status 4.
//
// Trace: written through memory (trace_file.h) and flushed after every sensor frame, at Stop and
// when the kernel goes away, so the file holds whole records even when the kernel dies. Inside the
// kernel's process (the default; zelko links this program) the robot dies with the kernel, so
// there every invocation's records are written out as it ends. A trace
// that cannot be written (the file cannot be made, a full disk, a file-size limit) is reported
// once, on the standard error and the console ("OVirtualRobot: cannot write PATH: reason"); the
// robot runs on without it and fails its Stop, so that the run's status says the trace is not
// whole.
//
// Arguments: --scenario FILE (optional; else QBX_SCENARIO, the boot description's scenario).
// Environment (the process's, or what the kernel gives the program in its own process): QBX_MODEL
// (the robot model), QBX_OUTPUT (the trace goes to robot-trace.csv there), QBX_TRACE_BYTES (the
// trace's size limit, `limit trace-bytes`).
// Init fails, saying why, on an unknown model or a scenario that cannot be read or is refused;
// Stop fails when the trace could not be written whole or a scenario line failed, and when frames
// went unsent because observers kept every frame vector: the first such frame is logged, Stop
// names the observer that kept the most ("OVirtualRobot: N sensor frames not sent: oid M kept K
// of 8 sensor frame vectors").
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "host/robot/camera.h"
#include "host/robot/simulated_robot.h"
#include "host/robot/trace_file.h"
#include "host/robot/vr_requests.h"
#include "host/scenario/scenario.h"
#include "host/sysobj/common/request_entry.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/proxies/service_manager_proxy.h"
#include "runtime/startup/object_startup.h"
#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/vr/vr_records.h"

namespace {

constexpr int32_t kSelEffectorConnect = 20;
constexpr int32_t kSelEffectorNotify = 21;
constexpr int32_t kSelSensorControl = 22;
constexpr int32_t kSelSensorReady = 23;
constexpr int32_t kSelTick = 24;
constexpr int32_t kSelCameraControl = 25;
constexpr int32_t kSelCameraReady = 26;
constexpr int32_t kSelTableConnect = 27;
constexpr int32_t kSelTableNotify = 28;
constexpr uint64_t kTickUs = host::robot::kTickMs * 1000;
constexpr size_t kMaxSensorVectors = 8;
constexpr size_t kMaxCameraVectors = 8;
static_assert(kMaxCameraVectors == kMaxSensorVectors, "Stop's line names one pool size");

void FlushTraceWhenKernelGone();

// The trace's size limit the kernel hands over (QBX_TRACE_BYTES); none without it.
uint64_t TraceLimit() {
  const char* text = host::loader::Environment("QBX_TRACE_BYTES");
  uint64_t limit = UINT64_MAX;
  if (text != nullptr) std::from_chars(text, text + std::strlen(text), limit);
  return limit;
}

class VirtualRobot : public OSystemObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    const char* design = host::loader::Environment("QBX_MODEL");
    const host::robot::Model* model = host::robot::ModelByDesign(design ? design : "");
    if (model == nullptr) {
      ConsolePrintf("OVirtualRobot: unknown robot model '%s'\n", design ? design : "");
      return oFAIL;
    }
    if (!LoadScenario(*model)) return oFAIL;
    const char* output = host::loader::Environment("QBX_OUTPUT");
    if (output != nullptr && *output != '\0' &&
        !traceFile_.Open(std::string(output) + "/robot-trace.csv", TraceLimit()))
      ReportTraceFailure();
    sim_ = std::make_unique<host::robot::SimulatedRobot>(*model,
                                                         traceFile_.IsOpen() ? &trace_ : nullptr);
    host::loader::AtKernelGone(&FlushTraceWhenKernelGone);
    sim_->SetRegionReader([this](int32_t id, size_t* size) { return AttachedRegion(id, size); });

    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)effector_.SetNotifyEntry({myOID_, kSelEffectorNotify});
    (void)sensor_.SetReadyEntry({myOID_, kSelSensorReady});
    // A service that cannot be registered is never connected, which is what the run then shows.
    OServiceManagerProxy services;
    (void)services.RegisterServiceEntry({myOID_, kSelEffectorConnect},
                                        "OVirtualRobot.Effector.OCommandVectorData.O");
    (void)services.RegisterServiceEntry({myOID_, kSelSensorControl},
                                        "OVirtualRobot.Sensor.OSensorFrameVectorData.S");
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)camera_.SetReadyEntry({myOID_, kSelCameraReady});
    (void)cdtTable_.SetNotifyEntry({myOID_, kSelTableNotify});
    (void)services.RegisterServiceEntry({myOID_, kSelCameraControl},
                                        "OVirtualRobot.FbkImageSensor.OFbkImageVectorData.S");
    (void)services.RegisterServiceEntry({myOID_, kSelTableConnect},
                                        "OVirtualRobot.CdtTable.OCdtVectorData.O");
    return oSUCCESS;
  }

  // After a failed Init there is no robot to run: Start fails and no tick is ever set, so the
  // object stays inert until the end of the run.
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    if (!sim_) return oFAIL;
    SendReadyBestEffort(effector_, objcommASSERT_READY);
    SendReadyBestEffort(cdtTable_, objcommASSERT_READY);
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&nextTickUs_);
    return HostSetTimer(nextTickUs_, kSelTick);
  }

  // A trace that lost records, or a scenario line that could not be applied, fails Stop: the run
  // did not give what it was asked for.
  [[nodiscard]] OStatus DoStop(const OSystemEvent&) override {
    stopped_ = true;
    FlushTrace();
    bool starved = ReportStarved(sensorStarved_, "sensor");
    starved = ReportStarved(cameraStarved_, "camera") || starved;
    if (!traceFile_.failure().empty()) return oFAIL;
    return notApplied_ == 0 && !starved ? oSUCCESS : oFAIL;
  }

  void FlushTrace() {
    trace_.flush();
    if (!traceFile_.failure().empty()) ReportTraceFailure();
  }

  // Inside the kernel's process the robot ends with the kernel and cannot write out its trace
  // then, so each invocation's records reach the file as it ends. A write that fails is reported
  // where the trace is flushed otherwise (after a sensor frame, at Stop), so that the run says so
  // at the same moment in either process.
  void WriteOutInKernel() {
    if (host::loader::InKernelProcess()) trace_.flush();
  }

  // Once. The standard error first: when the kernel has gone, the console write ends the process.
  void ReportTraceFailure() {
    if (traceReported_) return;
    traceReported_ = true;
    std::fprintf(stderr, "OVirtualRobot: cannot write %s\n", traceFile_.failure().c_str());
    ConsolePrintf("OVirtualRobot: cannot write %s\n", traceFile_.failure().c_str());
  }

  void Request(int32_t selector, void* message) {
    if (!sim_) return;
    host::sysobj::ServeRequest("OVirtualRobot", selector, message,
                               [&](OID, const uint8_t* request, size_t size) {
                                 return host::robot::AnswerRequest(*sim_, selector, request, size);
                               });
  }

  // The observer answers the service manager itself.
  void EffectorConnect(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)effector_.ConnectHandler(*static_cast<OConnectMessage*>(message), 0,
                                   host::loader::InvocationSize());
  }

  // A command vector from an engine: queued until its frames have played.
  void EffectorNotify(void* message) {
    if (!sim_) return;
    ONotifyEvent event;
    if (effector_.NotifyHandler(*static_cast<ONotifyMessage*>(message), &event,
                                host::loader::InvocationSize()) != oSUCCESS ||
        event.NumOfData() == 0) {
      SendReadyBestEffort(effector_, objcommASSERT_READY, event.SenderID());
      return;
    }
    for (int i = 0; i < event.NumOfData(); ++i) {
      RCRegion* region = event.RCData(i);
      if (region == nullptr || region->Base() == nullptr ||
          !sim_->QueueCommandVector(Handle(region), region->Base(), region->Size())) {
        ConsolePrintf("OVirtualRobot: refused a command vector from oid %d\n",
                      event.SenderID().oid);
        continue;
      }
      region->AddReference();
      playing_.push_back({region, event.SenderID()});
    }
    // Nothing playable: the engine gets its region back at once.
    if (!Holds(event.SenderID()))
      SendReadyBestEffort(effector_, objcommASSERT_READY, event.SenderID());
  }

  // The subject answers the control message itself.
  void SensorControl(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)sensor_.ControlHandler(*static_cast<OControlMessage*>(message), 0,
                                 host::loader::InvocationSize());
  }

  void SensorReady(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)sensor_.ReadyHandler(*static_cast<OReadyMessage*>(message),
                               host::loader::InvocationSize());
  }

  void CameraControl(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)camera_.ControlHandler(*static_cast<OControlMessage*>(message), 0,
                                 host::loader::InvocationSize());
  }

  void CameraReady(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)camera_.ReadyHandler(*static_cast<OReadyMessage*>(message),
                               host::loader::InvocationSize());
  }

  void TableConnect(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)cdtTable_.ConnectHandler(*static_cast<OConnectMessage*>(message), 0,
                                   host::loader::InvocationSize());
  }

  // Chromix sends nothing on its table subject; whatever arrives is handed back unused.
  void TableNotify(void* message) {
    ONotifyEvent event;
    // A refused notification leaves the event empty: nothing to read and nothing to hand back.
    (void)cdtTable_.NotifyHandler(*static_cast<ONotifyMessage*>(message), &event,
                                  host::loader::InvocationSize());
    SendReadyBestEffort(cdtTable_, objcommASSERT_READY, event.SenderID());
  }

  void Tick(void* message) {
    if (stopped_ || !sim_ || !DueTick(message)) return;
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    while (nextEvent_ < events_.size() &&
           static_cast<uint64_t>(events_[nextEvent_].atMs) * 1000 <= now) {
      const host::scenario::Event& event = events_[nextEvent_];
      if (host::robot::SimulatedRobot::Owns(event.verb) && !sim_->Apply(event)) {
        ++notApplied_;
        ConsolePrintf("OVirtualRobot: %s\n", host::scenario::LineError(scenarioPath_, event.line,
                                                                       "not applied: " + event.text)
                                                 .c_str());
      }
      ++nextEvent_;
    }
    for (uint64_t handle : sim_->Tick()) Release(handle);
    if (sim_->FrameComplete()) {
      SendSensorFrame();
      SendCameraFrame();
      FlushTrace();
    }
    nextTickUs_ = now + kTickUs;
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    (void)HostSetTimer(nextTickUs_, kSelTick);
  }

 private:
  // Frames not sent because observers kept every frame vector of a kind, and the observer that
  // kept the most of them.
  struct Starved {
    int frames = 0;
    OID holder = -1;
    size_t held = 0;
  };

  // The kernel's timer at the time it was set for; anything else sent to the tick's entry is
  // refused, with a line the first time for each sender.
  bool DueTick(const void* message) {
    OServiceEntry sender{-1, -1};
    // Inside an invocation the loader answers itself: it cannot fail.
    (void)SenderOfInvocation(&sender);
    if (sender.oid != -1) {
      if (refusedTicks_.insert(sender.oid).second) {
        ConsolePrintf(
            "OVirtualRobot: refused a tick sent by oid %d: only the kernel's timer plays the "
            "robot\n",
            sender.oid);
      }
      return false;
    }
    TimerMessage timer{};
    const bool whole = host::loader::InvocationSize() == sizeof timer;
    if (whole) std::memcpy(&timer, message, sizeof timer);
    if (whole && timer.timeUs == nextTickUs_) return true;
    if (refusedTicks_.insert(-1).second) {
      ConsolePrintf("OVirtualRobot: ignored a timer that is not the next tick, due at %llu us\n",
                    static_cast<unsigned long long>(nextTickUs_));
    }
    return false;
  }

  // The observer of the subject that holds the most frame vectors it was sent and has not handed
  // back.
  static std::pair<OID, size_t> MostHolding(const OSubject& subject) {
    std::pair<OID, size_t> most{-1, 0};
    for (const OObserverInfo& observer : subject) {
      const size_t held = observer.Record().sent.size();
      if (held > most.second) most = {observer.Entry().oid, held};
    }
    return most;
  }

  // Every frame vector of the kind is held by observers: the frame is not sent. Said the first
  // time; Stop says how many went unsent and who kept the vectors.
  void NoFreeVector(const OSubject& subject, Starved* starved, const char* kind) {
    const auto [holder, held] = MostHolding(subject);
    if (held >= starved->held) *starved = {starved->frames, holder, held};
    if (starved->frames++ == 0) {
      ConsolePrintf("OVirtualRobot: no free %s frame vector at tick %lld: oid %d holds %zu\n", kind,
                    static_cast<long long>(sim_->tick()), holder, held);
    }
  }

  static bool ReportStarved(const Starved& starved, const char* kind) {
    if (starved.frames == 0) return false;
    ConsolePrintf("OVirtualRobot: %d %s frames not sent: oid %d kept %zu of %zu %s frame vectors\n",
                  starved.frames, kind, starved.holder, starved.held, kMaxSensorVectors, kind);
    return true;
  }
  struct Playing {
    RCRegion* region;
    OServiceEntry subject;
  };

  static uint64_t Handle(RCRegion* region) { return reinterpret_cast<uintptr_t>(region); }

  bool Holds(const OServiceEntry& subject) const {
    for (const Playing& p : playing_)
      if (p.subject == subject) return true;
    return false;
  }

  // The vector has played: its engine gets the region back with a ready.
  void Release(uint64_t handle) {
    for (auto it = playing_.begin(); it != playing_.end(); ++it) {
      if (Handle(it->region) != handle) continue;
      OServiceEntry subject = it->subject;
      it->region->RemoveReference();
      playing_.erase(it);
      if (!Holds(subject)) SendReadyBestEffort(effector_, objcommASSERT_READY, subject);
      return;
    }
  }

  // The scenario of `--scenario FILE`, else the boot description's (QBX_SCENARIO); none when
  // neither names one. Every line is checked here, the joints against the model.
  bool LoadScenario(const host::robot::Model& model) {
    const auto& args = host::loader::ProgramArguments();
    const char* fromBoot = host::loader::Environment("QBX_SCENARIO");
    scenarioPath_ = fromBoot != nullptr ? fromBoot : "";
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "--scenario") scenarioPath_ = args[i + 1];
    }
    if (scenarioPath_.empty()) return true;
    host::scenario::ParseResult parsed = host::scenario::ParseFile(scenarioPath_);
    for (const host::scenario::Event& event : parsed.events) {
      if (std::string why = host::robot::SimulatedRobot::Check(model, event); !why.empty()) {
        parsed.error = host::scenario::LineError(scenarioPath_, event.line, why);
        break;
      }
    }
    if (!parsed.ok()) {
      ConsolePrintf("OVirtualRobot: %s\n", parsed.error.c_str());
      return false;
    }
    events_ = std::move(parsed.events);
    return true;
  }

  // A sensor frame vector no observer holds any more, or a new one.
  RCRegion* FreeSensorVector() {
    for (RCRegion* r : sensorVectors_)
      if (r->NumberOfReference() == 1) return r;
    if (sensorVectors_.size() == kMaxSensorVectors) return nullptr;
    MemoryRegionID id = 0;
    void* base = nullptr;
    if (VELOR::NewSensorFrameVectorData(sim_->model().sensorItems, &id, &base) != oSUCCESS)
      return nullptr;
    const VectorDataHeader* h = vec::Header(base);
    auto* region = new RCRegion(id, h->offset, base, h->regionSize);
    sensorVectors_.push_back(region);
    return region;
  }

  void SendSensorFrame() {
    if (!sensor_.IsAnyReady()) return;
    RCRegion* region = FreeSensorVector();
    if (region == nullptr) {
      NoFreeVector(sensor_, &sensorStarved_, "sensor");
      return;
    }
    sim_->WriteSensorFrame(region->Base());
    for (const OObserverInfo& observer : sensor_) {
      if (observer.Ready() != 1) continue;
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)sensor_.SetData(observer, region);
      (void)sensor_.NotifyObserver(observer);
    }
  }

  // A camera frame vector no observer holds any more, or a new one.
  RCRegion* FreeCameraVector() {
    for (RCRegion* r : cameraVectors_)
      if (r->NumberOfReference() == 1) return r;
    if (cameraVectors_.size() == kMaxCameraVectors) return nullptr;
    size_t page = 0;
    if (GetPageSize(&page) != oSUCCESS || page == 0) page = 4096;
    const size_t size = (host::robot::Camera::FrameBytes() + page - 1) / page * page;
    MemoryRegionID id = 0;
    void* base = nullptr;
    if (NewSharedMemoryRegion(size, 2, &id, &base) != oSUCCESS) return nullptr;
    if (AllowToAttachMemoryRegion(id, 1, 0, 0) != oSUCCESS) {
      // A region that cannot be given back stays mapped; nothing else depends on it.
      (void)DeleteSharedMemoryRegion(id);
      return nullptr;
    }
    auto* region = new RCRegion(id, 0, base, size);
    cameraVectors_.push_back(region);
    return region;
  }

  // Every observer gets the frame's data, ready or not: the subject keeps only the newest unit
  // for one that has not re-asserted, and its skip count picks the frames it takes. A frame that
  // no observer takes is not rendered (Chromix takes every other one); the vector is still picked,
  // so vectors are made and reused as before.
  void SendCameraFrame() {
    if (camera_.NumberOfObservers() == 0) return;
    RCRegion* region = FreeCameraVector();
    if (region == nullptr) {
      NoFreeVector(camera_, &cameraStarved_, "camera");
      return;
    }
    if (AnyObserverTakes(camera_)) {
      auto* base = reinterpret_cast<uint8_t*>(region->Base());
      sim_->RenderCameraFrame(base);
      VectorDataHeader* h = vec::Header(base);
      h->memoryRegionID = region->MemID();
      h->regionSize = static_cast<uint32_t>(region->Size());
    }
    for (const OObserverInfo& observer : camera_) {
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)camera_.SetData(observer, region);
      (void)camera_.NotifyObserver(observer);
    }
  }

  static bool AnyObserverTakes(const OSubject& subject) {
    for (const OObserverInfo& observer : subject)
      if (observer.Record().TakesNextData()) return true;
    return false;
  }

  // A region another object shares with every object (Chromix's colour table vector), attached
  // once; null when it cannot be attached.
  const uint8_t* AttachedRegion(int32_t id, size_t* size) {
    auto it = attached_.find(id);
    if (it == attached_.end()) {
      void* base = nullptr;
      size_t bytes = 0;
      if (AttachMemoryRegion(id, 1, &base) != oSUCCESS || base == nullptr) return nullptr;
      if (SizeOfMemoryRegion(id, &bytes) != oSUCCESS) return nullptr;
      it = attached_.emplace(id, std::make_pair(static_cast<const uint8_t*>(base), bytes)).first;
    }
    *size = it->second.second;
    return it->second.first;
  }

  std::unique_ptr<host::robot::SimulatedRobot> sim_;
  host::robot::TraceFile traceFile_;
  std::ostream trace_{&traceFile_};
  std::string scenarioPath_;
  std::vector<host::scenario::Event> events_;
  size_t nextEvent_ = 0;
  int notApplied_ = 0;  // scenario lines that could not be applied
  OObserver effector_;
  OSubject sensor_;
  std::vector<Playing> playing_;
  std::vector<RCRegion*> sensorVectors_;
  OSubject camera_;
  OObserver cdtTable_;
  std::vector<RCRegion*> cameraVectors_;
  std::map<int32_t, std::pair<const uint8_t*, size_t>> attached_;
  bool stopped_ = false;
  bool traceReported_ = false;
  uint64_t nextTickUs_ = 0;     // the time of the tick the kernel's timer is set for
  std::set<OID> refusedTicks_;  // senders whose ticks were refused, each said once
  Starved sensorStarved_;
  Starved cameraStarved_;
};

// The one instance, built by the first entry rather than by static construction: the kernel's
// process links this program too, and starts it only when the boot reaches it.
VirtualRobot& Robot() {
  static VirtualRobot* robot = new VirtualRobot;  // never destroyed, as in a process
  return *robot;
}

void FlushTraceWhenKernelGone() { Robot().FlushTrace(); }

template <LifeCycle Which>
void LifeCycleEntryOfRobot(void* message) {
  RunLifeCycle(Robot(), Which, LifeCycleEvent(message));
  Robot().WriteOutInKernel();
  EndEntry();
}

template <int32_t Selector>
void RequestEntry(void* message) {
  Robot().Request(Selector, message);
  Robot().WriteOutInKernel();
  EndEntry();
}

template <void (VirtualRobot::*Method)(void*)>
void Entry(void* message) {
  (Robot().*Method)(message);
  Robot().WriteOutInKernel();
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntryOfRobot<LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntryOfRobot<LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntryOfRobot<LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntryOfRobot<LifeCycle::kDestroy>},
    {vr::kSelectorOpen, &RequestEntry<vr::kSelectorOpen>},
    {vr::kSelectorClose, &RequestEntry<vr::kSelectorClose>},
    {vr::kSelectorControl, &RequestEntry<vr::kSelectorControl>},
    {kSelEffectorConnect, &Entry<&VirtualRobot::EffectorConnect>},
    {kSelEffectorNotify, &Entry<&VirtualRobot::EffectorNotify>},
    {kSelSensorControl, &Entry<&VirtualRobot::SensorControl>},
    {kSelSensorReady, &Entry<&VirtualRobot::SensorReady>},
    {kSelTick, &Entry<&VirtualRobot::Tick>},
    {kSelCameraControl, &Entry<&VirtualRobot::CameraControl>},
    {kSelCameraReady, &Entry<&VirtualRobot::CameraReady>},
    {kSelTableConnect, &Entry<&VirtualRobot::TableConnect>},
    {kSelTableNotify, &Entry<&VirtualRobot::TableNotify>},
    {kEntryTableEnd, &ObjectStartup},
};
