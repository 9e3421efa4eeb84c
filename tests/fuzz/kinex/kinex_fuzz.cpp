// Kinex's three notify handlers (Move, RegisterMotion, ReturnStatus) and its ready handler, driven
// through the real object on the fake kernel. Each input starts a fresh Kinex with a small motion
// set in its four networks and its three subjects connected, then plays a sequence of operations;
// the first byte of each picks the operation. Records are built field by field so that most of them
// name real motions, postures, masks and engines, and a few carry arbitrary bytes.
// Statuses are dropped where no rule below checks them: the driver looks for crashes, sanitizer
// reports and the broken rules it aborts on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "objects/kinex/kinex.h"
#include "runtime/comm/events.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/objects/kinex/kinex_test_access.h"
#include "tests/runtime/comm/comm_kernel.h"
#include "tests/support/observers_gone.h"

namespace {

using qbxfuzz::FuzzInput;

struct Motion {
  int network;
  const char* name;
  const char* from;
  const char* to;
};

constexpr Motion kMotions[] = {
    {0, "NToSit", "oNeutral", "oSitting"},       {0, "SitToStand", "oSitting", "oStanding"},
    {0, "StandToSit", "oStanding", "oSitting"},  {0, "NToFD", "oNeutral", "oFallDown"},
    {1, "NToStay", "oNeutral", "oStay"},         {1, "StayToStand", "oStay", "oStanding"},
    {1, "StandToStay", "oStanding", "oStay"},    {2, "NToStand", "oNeutral", "oStanding"},
    {2, "StandToWalk", "oStanding", "oWalking"}, {2, "WalkToStand", "oWalking", "oStanding"},
    {2, "oWalking", "oWalking", "oWalking"},     {3, "NToStay", "oNeutral", "oStay"},
    {3, "StayToStand", "oStay", "oStanding"},    {3, "StandToStay", "oStanding", "oStay"},
};
// clang-format off
constexpr const char* kNames[] = {"NToSit",   "SitToStand", "StandToSit", "NToFD",     "NToStay",
                                  "oSitting", "oStanding",  "oNeutral",   "oFallDown", "oStay",
                                  "oWalking", "StandToWalk", "WalkToStand", "StayToStand", ""};
// clang-format on
constexpr int32_t kMoveTypes[] = {MoveInterrupt, MoveAfter, MoveStartPosInterrupt,
                                  MoveStartPos,  MoveStop,  MoveEStop,
                                  0x01010007,    -1};
constexpr int32_t kEngineTypes[] = {
    RegisterMotionEntry,    RegisterMotionLast, ReturnStatusComplete,
    ReturnStatusIncomplete, MoveEStop,          0};
constexpr int32_t kMasks[] = {0x111, 0x100, 0x010, 0x001, 0x110, 0, -1};

// The engine of network n: its object and its StartMotion observer; its Results and Register
// subjects answer on ready entries 7 and 9 of the same object.
OServiceEntry EngineOf(int n) { return OServiceEntry{60 + n, 5}; }
OServiceEntry ResultsOf(int n) { return OServiceEntry{60 + n, 7}; }
OServiceEntry RegisterOf(int n) { return OServiceEntry{60 + n, 9}; }
constexpr OServiceEntry kClientReport{80, 8};
constexpr OServiceEntry kClientFinish{80, 9};
constexpr OServiceEntry kClientMove{80, 4};
constexpr OServiceEntry kServiceManager{50, 4};
constexpr OID kStranger = 90;  // connected to nothing

// Regions that play the senders' shared memory, made once and reused by every input.
constexpr int kRegions = 14;
constexpr size_t kRegionSize = 256;

int NetworkOf(int32_t mask) {
  const int32_t n = Kinex::MaskToNetwork(mask);
  return n < 0 ? 0 : n;
}

void Name(FuzzInput& in, char (&out)[kKinexNameSize]) {
  const uint8_t pick = in.Byte();
  if (pick < 240) {
    std::strncpy(out, kNames[pick % std::size(kNames)], kKinexNameSize);
  } else {
    in.Bytes(out, kKinexNameSize);  // not always terminated, as a careless sender would leave it
  }
}

KinexMessage Record(FuzzInput& in, bool move) {
  KinexMessage m;
  const uint8_t form = in.Byte();
  if (form & 0x80) {
    m.type = in.Word();
  } else {
    m.type = move ? in.Pick(kMoveTypes) : in.Pick(kEngineTypes);
  }
  m.bodyMask = (form & 0x40) ? in.Word() : in.Pick(kMasks);
  m.commandID = in.Byte();
  Name(in, m.name);
  Name(in, m.fromPosture);
  Name(in, m.toPosture);
  m.engineEntry = EngineOf(NetworkOf(m.bodyMask));
  if (form & 0x20) m.engineEntry = OServiceEntry{in.Word(), in.Word()};
  if (form & 0x10) {
    for (int32_t& p : m.fromParam) p = in.Byte() - 128;
    for (int32_t& p : m.toParam) p = in.Byte() - 128;
  }
  if (form & 0x08) in.Bytes(m.customBlock, sizeof m.customBlock);
  return m;
}

// The result an engine sends when the arc its network runs is done.
bool RunningResult(KinexTestAccess& access, int n, int32_t type, KinexMessage& r) {
  Network& net = access.Net(n);
  if (!net.IsOnArc()) return false;
  ArcData motion;
  net.GetMotionData(net.State().ArcNumber(), motion);
  r.engineEntry = motion.EngineEntry();
  r.type = type;
  r.bodyMask = Kinex::NetworkToMask(n);
  std::memcpy(r.name, motion.Name(), sizeof r.name);
  std::memcpy(r.fromPosture, motion.From(), sizeof r.fromPosture);
  std::memcpy(r.toPosture, motion.To(), sizeof r.toPosture);
  return true;
}

class Driver {
 public:
  explicit Driver(qbxtest::FakeKernel& kernel) : kernel_(kernel), access_(kinex_) {
    static std::vector<MemoryRegionID> regions;
    if (regions.empty()) {
      for (int i = 0; i < kRegions; ++i) regions.push_back(kernel.MakeForeignRegion(kRegionSize));
    }
    regions_ = &regions;
    (void)kinex_.DoInit(OSystemEvent(0, nullptr, 0));
    std::ostringstream ignored;
    for (const Motion& m : kMotions) {
      access_.Net(m.network).RegisterMotion(ArcData(m.name, m.from, m.to, EngineOf(m.network)),
                                            ignored);
    }
    access_.SetBaseRows({{"oStanding", "oStanding", "oStanding", "oStanding"}});
    access_.SetRegistered(true);
    for (int n = 0; n < Kinex::kNetworks; ++n) Connect(Kinex::kStartMotion, EngineOf(n));
    Connect(Kinex::kReportPosture, kClientReport);
    Connect(Kinex::kFinishCommand, kClientFinish);
    ConnectObserver(Kinex::kMove, kClientMove);
    for (int n = 0; n < Kinex::kNetworks; ++n) {
      ConnectObserver(Kinex::kRegisterMotion, RegisterOf(n));
      ConnectObserver(Kinex::kReturnStatus, ResultsOf(n));
    }
  }

  // The input's peers end: Kinex lets go of what it sent them and they never handed back.
  void PeersGone() {
    for (int subject : {Kinex::kStartMotion, Kinex::kReportPosture, Kinex::kFinishCommand}) {
      qbxtest::ObserversGone(kernel_, *kinex_.Subject(subject));
    }
  }

  // Registration stays open for four more engines: registrations are then read.
  void OpenRegistration() {
    access_.SetRegistered(false);
    access_.SetEngineCount(4);
  }

  void Step(FuzzInput& in) {
    const uint8_t op = in.Byte();
    switch (op % 6) {
      case 0: Notify(in, Kinex::kMove); break;
      case 1: Notify(in, Kinex::kRegisterMotion); break;
      case 2: Notify(in, Kinex::kReturnStatus); break;
      case 3: EngineDone(in); break;
      case 4: Ready(in); break;
      default: RawNotify(in); break;
    }
    kernel_.sent.clear();
    kernel_.replies.clear();
    kernel_.console.clear();
    kernel_.log.clear();
  }

 private:
  void Connect(int subject, OServiceEntry observer) {
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = observer;
    m.maxUnits = 4;
    kernel_.sender = observer;
    // Delivered as the entry glue does, which drops the handler's status: the test reads its
    // effect.
    (void)kinex_.Subject(subject)->ControlHandler(m, 0);
  }

  // The service manager connects one of Kinex's observers to a subject whose control and ready
  // entries are the same.
  void ConnectObserver(int observer, OServiceEntry subject) {
    kernel_.names["OServiceManager"] = kServiceManager;
    kernel_.sender = OServiceEntry{kServiceManager.oid, -1};
    kernel_.onReceive = [subject](RBoxID, void* buffer, size_t n, uint32_t* received) {
      const OControlReplyMessage reply{objcommCONTROL_REPLY, 0, subject, objcommVERSION22};
      std::memcpy(buffer, &reply, std::min(n, sizeof reply));
      if (received != nullptr) *received = sizeof reply;
      return 0;
    };
    OConnectMessage m;
    m.subject = subject;
    (void)kinex_.Observer(observer)->ConnectHandler(m, 0);
    kernel_.onReceive = nullptr;
  }

  // Writes each record into a region of its own and delivers them as one notification naming
  // the subject `from`, sent by the object `sender` (from's own object unless it is forged).
  void Deliver(int observer, OServiceEntry from, const std::vector<std::vector<uint8_t>>& items,
               OID sender = -1) {
    ONotifyMessage message;
    message.subject = from;
    message.numOfNotify = 1;
    for (const auto& bytes : items) {
      if (message.numOfData == ONotifyEvent::kMaxData) break;
      // At the region's end (4-byte aligned, as a sender places records), so that a read past
      // the record leaves the region.
      const MemoryRegionID id = (*regions_)[message.numOfData];
      const size_t n = std::min(bytes.size(), kRegionSize);
      const size_t offset = (kRegionSize - n) & ~size_t{3};
      auto* base = static_cast<uint8_t*>(kernel_.RegionBase(id));
      std::memset(base, 0, kRegionSize);
      if (n > 0) std::memcpy(base + offset, bytes.data(), n);
      message.items[message.numOfData++] =
          ONotifyItem{++handle_, id, static_cast<uint32_t>(offset), static_cast<uint32_t>(n)};
    }
    kernel_.sender = OServiceEntry{sender == -1 ? from.oid : sender, -1};
    ONotifyEvent event(observer);
    // As Kinex's notify entries do: a notification no connected subject sent reaches no hook.
    const OStatus status =
        kinex_.Observer(observer)->NotifyHandler(message, &event, message.GetSizeOfMessage());
    if (status != OObserver::kNotFromSubject) kinex_.Notify(event);
  }

  static std::vector<uint8_t> Bytes(const KinexMessage& m) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    return std::vector<uint8_t>(p, p + sizeof m);
  }

  // Records from the rightful subject (the client, or the engine of the first record's network),
  // now and then sent by a stranger or another engine in that subject's name.
  void Notify(FuzzInput& in, int observer) {
    const uint8_t how = in.Byte();
    const int count = 1 + how % 4;
    std::vector<std::vector<uint8_t>> items;
    OServiceEntry from = kClientMove;
    for (int i = 0; i < count; ++i) {
      const KinexMessage m = Record(in, observer == Kinex::kMove);
      if (i == 0 && observer == Kinex::kRegisterMotion) from = RegisterOf(NetworkOf(m.bodyMask));
      if (i == 0 && observer == Kinex::kReturnStatus) from = ResultsOf(NetworkOf(m.bodyMask));
      items.push_back(Bytes(m));
    }
    const OID forger = (how & 0x30) == 0x30 ? kStranger : (how & 0x30) == 0x20 ? 61 : -1;
    Deliver(observer, from, items, forger);
  }

  // The engine of a moving network reports its arc done, as a well-behaved engine would, naming
  // its entry or none (as SWAYKA does); or another engine sends that very result from its own
  // Results subject, which must be refused.
  void EngineDone(FuzzInput& in) {
    const uint8_t pick = in.Byte();
    const int n = pick % Kinex::kNetworks;
    KinexMessage r;
    if (!RunningResult(access_, n, (pick & 4) ? ReturnStatusIncomplete : ReturnStatusComplete, r)) {
      return;
    }
    // Every motion belongs to one of the four engine objects: only they can register.
    const int owner = r.engineEntry.oid - EngineOf(0).oid;
    if (owner < 0 || owner >= Kinex::kNetworks) std::abort();
    if (pick & 8) in.Bytes(r.customBlock, sizeof r.customBlock);
    if (pick & 16) r.engineEntry = OServiceEntry{-1, -1};
    const int engine = (pick & 32) ? (owner + 1 + (pick >> 6) % 3) % Kinex::kNetworks : owner;
    kernel_.console.clear();
    Deliver(Kinex::kReturnStatus, ResultsOf(engine), {Bytes(r)});
    const bool refused = kernel_.console.find("\tresult from object ") != std::string::npos;
    if (refused != (engine != owner)) std::abort();
  }

  // An observer of one of Kinex's subjects hands back what it was sent and asserts or deasserts.
  void Ready(FuzzInput& in) {
    const uint8_t pick = in.Byte();
    const int subject = pick % 3;
    OSubject& s = *kinex_.Subject(subject);
    const OServiceEntry observer = subject == Kinex::kStartMotion     ? EngineOf((pick >> 2) % 4)
                                   : subject == Kinex::kReportPosture ? kClientReport
                                                                      : kClientFinish;
    OReadyMessage ready;
    ready.command = (pick & 0x80) ? objcommDEASSERT_READY : objcommASSERT_READY;
    ready.observer = observer;
    for (auto it = s.begin(); it != s.end(); ++it) {
      if (it->Entry() != observer) continue;
      for (const auto& sent : it->Record().sent) {
        if (ready.numOfHandles == objcommMAX_ITEMS) break;
        ready.handles[ready.numOfHandles++] = sent.handle;
      }
    }
    kernel_.sender = observer;
    (void)s.ReadyHandler(ready, ready.GetSizeOfMessage());
    kinex_.Ready(OReadyEvent(subject, observer, ready.command));
  }

  // Items of any length and content, on any of the three observers.
  void RawNotify(FuzzInput& in) {
    const int observer = in.Byte() % 3;
    const int count = 1 + in.Byte() % 3;
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> bytes(in.Byte() % (sizeof(KinexMessage) + 20));
      in.Bytes(bytes.data(), bytes.size());
      items.push_back(bytes);
    }
    const uint8_t from = in.Byte();
    Deliver(observer, OServiceEntry{60 + from % 5, (from & 0x80) ? 9 : 7}, items);
  }

  qbxtest::FakeKernel& kernel_;
  Kinex kinex_;
  KinexTestAccess access_;
  std::vector<MemoryRegionID>* regions_ = nullptr;
  ORegionHandle handle_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  FuzzInput in(data, size);
  auto driver = std::make_unique<Driver>(kernel);
  if (in.Byte() & 1) driver->OpenRegistration();
  for (int steps = 0; steps < 200 && !in.Done(); ++steps) driver->Step(in);
  driver->PeersGone();
  return 0;
}
