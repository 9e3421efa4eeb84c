// The communication contract (comm_contract.h) played on the fake kernel: the source's OSubject and
// the sink's OObserver live in this process, and the messages the fake kernel records are handed to
// their handlers in the order they were sent, with the sender the kernel names. Time goes in ticks
// of 8 ms; at a tick the source's timer fires before the sink's, as the kernel orders timers set
// earlier first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "tests/runtime/comm/comm_kernel.h"
#include "tests/runtime/comm/contract/comm_contract.h"

namespace {

using commcontract::Case;

// The OIDs and entries of the booted pair: the service manager is the first program.
constexpr OServiceEntry kManager{1, 4};
constexpr OID kSource = 3;
constexpr OID kSink = 4;
constexpr OServiceEntry kSourceControl{kSource, 4};
constexpr OServiceEntry kSourceReady{kSource, 5};
constexpr OServiceEntry kSinkNotify{kSink, 5};

class Pair {
 public:
  explicit Pair(const Case& c) : case_(c) {}

  commcontract::Observed Play() {
    kernel_.names["OServiceManager"] = kManager;
    As(kSource);
    EXPECT_EQ(subject_.SetReadyEntry(kSourceReady), oSUCCESS);
    if (case_.source.buffer != 0) {
      EXPECT_EQ(subject_.SetBufferSize(case_.source.buffer), oSUCCESS);
    }
    if (case_.source.unitSize != 0) {
      EXPECT_EQ(subject_.SetNotifyUnitSize(case_.source.unitSize), oSUCCESS);
    }
    As(kSink);
    EXPECT_EQ(observer_.SetNotifyEntry(kSinkNotify), oSUCCESS);
    EXPECT_EQ(observer_.SetSkip(static_cast<uint32_t>(case_.sink.skip)), oSUCCESS);
    Connect();
    SinkReady(objcommASSERT_READY);  // the sink's Start
    Deliver();
    for (tick_ = 1; tick_ <= case_.source.cycles || sinkWake_ >= tick_; ++tick_) {
      if (tick_ <= case_.source.cycles) SourceTick();
      Deliver();
      if (sinkWake_ == tick_) SinkTick();
      Deliver();
    }
    for (RCRegion* r : held_) r->RemoveReference();
    return seen_;
  }

 private:
  // Runs what follows as the object `oid`, invoked by the object `from`.
  void As(OID oid, OID from = -1) {
    kernel_.self = oid;
    kernel_.sender = {from, -1};
  }

  // The service manager's connect; the observer's add goes to the subject's control entry with a
  // reply box, which the subject answers before the observer's Receive returns.
  void Connect() {
    kernel_.onReceive = [this](RBoxID, void* buffer, size_t size, uint32_t* received) -> OStatus {
      const qbxtest::SentMessage add = kernel_.sent.back();
      EXPECT_EQ(add.target, kSourceControl);
      OControlMessage control;
      std::memcpy(&control, add.bytes.data(), std::min(add.bytes.size(), sizeof control));
      As(kSource, kSink);
      EXPECT_EQ(subject_.ControlHandler(control, 0), oSUCCESS);
      const std::vector<uint8_t> reply = kernel_.replies.back().bytes;
      std::memcpy(buffer, reply.data(), std::min(size, reply.size()));
      if (received != nullptr) *received = static_cast<uint32_t>(reply.size());
      As(kSink, kSource);
      return oSUCCESS;
    };
    OConnectMessage connect;
    connect.subject = kSourceControl;
    std::strcpy(connect.name, "Data");
    As(kSink, kManager.oid);
    EXPECT_EQ(observer_.ConnectHandler(connect, 0), oSUCCESS);
    delivered_ = kernel_.sent.size();  // the add went through the reply box
  }

  // Every message sent since the last delivery, to the handler of its target, oldest first.
  void Deliver() {
    while (delivered_ < kernel_.sent.size()) {
      const qbxtest::SentMessage m = kernel_.sent[delivered_++];
      if (m.target == kSourceReady) {
        OReadyMessage ready;
        std::memcpy(&ready, m.bytes.data(), std::min(m.bytes.size(), sizeof ready));
        SourceReady(ready);
      } else if (m.target == kSinkNotify) {
        ONotifyMessage notify;
        std::memcpy(&notify, m.bytes.data(), std::min(m.bytes.size(), sizeof notify));
        SinkNotify(notify);
      } else {
        ADD_FAILURE() << "a message to (" << m.target.oid << "," << m.target.selector << ")";
      }
    }
  }

  // ---- the source: comm_source's ready entry and timer ----
  void SourceReady(const OReadyMessage& ready) {
    As(kSource, kSink);
    // The handler answers the message itself, or prints why it could not.
    (void)subject_.ReadyHandler(ready);
    for (const OObserverInfo& info : subject_) {
      seen_.returned.push_back("after ready: observer " + std::to_string(info.Entry().oid) +
                               " ready " + std::to_string(info.Ready()) + " holds " +
                               std::to_string(info.Record().sent.size()));
    }
  }

  void SourceTick() {
    As(kSource);
    const std::string cycle = std::to_string(tick_);
    for (int i = 0; i < case_.source.items; ++i) {
      const std::string text = "c" + cycle + "i" + std::to_string(i);
      const OStatus status = subject_.SetData(text.c_str(), static_cast<unsigned>(text.size() + 1));
      if (status != 0) {
        seen_.dataStatuses.push_back("cycle " + cycle + " item " + std::to_string(i) +
                                     ": SetData " + std::to_string(status));
      }
    }
    const OStatus status = subject_.NotifyObservers();
    if (status != 0) {
      seen_.dataStatuses.push_back("cycle " + cycle + ": NotifyObservers " +
                                   std::to_string(status));
    }
  }

  // ---- the sink: comm_sink's notify entry and timer ----
  void SinkNotify(const ONotifyMessage& message) {
    As(kSink, kSource);
    ONotifyEvent event(0);
    const OStatus status = observer_.NotifyHandler(message, &event);
    ++notifies_;
    std::string line = "notify " + std::to_string(notifies_) + ": " +
                       std::to_string(event.NumOfData()) + " items " +
                       std::to_string(event.NumOfNotify()) + " units:";
    for (int i = 0; i < event.NumOfData(); ++i) {
      const char* text = static_cast<const char*>(event.Data(i));
      line += std::string(" ") + (text != nullptr ? text : "-");
    }
    if (status != 0) line += " status " + std::to_string(status);
    seen_.received.push_back(line);
    Places(message, event);
    Keep(event);
    if (notifies_ == case_.sink.deassert) {
      SinkReady(objcommDEASSERT_READY);
      Wake(2);
    } else if (case_.sink.delay != 0) {
      Wake(case_.sink.delay);
    } else {
      SinkReady(objcommASSERT_READY);
    }
  }

  void Places(const ONotifyMessage& message, const ONotifyEvent& event) {
    std::string line = "places " + std::to_string(notifies_) + ":";
    for (int i = 0; i < event.NumOfData() && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
      const bool fresh = places_.insert({message.items[i].memID, message.items[i].offset}).second;
      line += fresh ? " new" : " again";
    }
    seen_.places.push_back(line);
  }

  void SinkTick() {
    if (--ticksToReady_ > 0) {
      sinkWake_ = tick_ + 1;
    } else {
      SinkReady(objcommASSERT_READY);
    }
  }

  void Wake(int ticks) {
    ticksToReady_ = ticks;
    sinkWake_ = tick_ + 1;
  }

  void SinkReady(int32_t command) {
    As(kSink);
    // A ready that cannot be sent prints why; the fake kernel's sends do not fail here.
    (void)observer_.SendReadyAll(command);
  }

  void Keep(const ONotifyEvent& event) {
    const int keep = case_.sink.keep;
    const int hold = case_.sink.hold;
    if (notifies_ == 1 && keep >= 0) Hold(event.RCData(keep));
    if (notifies_ < hold) {
      for (int i = 0; i < event.NumOfData(); ++i) Hold(event.RCData(i));
    }
    if ((keep >= 0 && notifies_ == 2) || (hold > 0 && notifies_ == hold)) {
      for (RCRegion* r : held_) r->RemoveReference();
      held_.clear();
    }
  }

  void Hold(RCRegion* region) {
    if (region == nullptr) return;
    region->AddReference();
    held_.push_back(region);
  }

  const Case& case_;
  qbxtest::FakeKernel& kernel_ = qbxtest::CommKernel();
  OSubject subject_;
  OObserver observer_;
  size_t delivered_ = 0;
  int tick_ = 0;
  int sinkWake_ = -1;
  int ticksToReady_ = 0;
  int notifies_ = 0;
  std::vector<RCRegion*> held_;
  std::set<std::pair<MemoryRegionID, uint32_t>> places_;
  commcontract::Observed seen_;
};

class CommContractFake : public ::testing::TestWithParam<Case> {};

TEST_P(CommContractFake, Holds) {
  Pair pair(GetParam());
  commcontract::Check(GetParam(), pair.Play());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommContractFake, ::testing::ValuesIn(commcontract::Cases()),
                         commcontract::CaseName());

}  // namespace
