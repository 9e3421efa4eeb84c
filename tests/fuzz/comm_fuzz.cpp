/*
 * Turns a byte string into calls on one OSubject or one OObserver running on the fake kernel. Each
 * driver loops until its input is used up: an operation byte picks the sender and the call, and
 * further bytes fill the message or the arguments. The sender is put into the kernel before the
 * handler runs, and the kernel's records are cleared after each operation. Both drivers return 0,
 * so a failure shows as a crash or as the abort on a refused notification that left traces.
 */
#include "tests/fuzz/comm_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "tests/runtime/comm/comm_kernel.h"
#include "tests/support/observers_gone.h"

namespace qbxfuzz {
namespace {

constexpr OServiceEntry kReady{100, 11};
// The two oids must differ, because the hand-back operation of FuzzSubject finds its observer by
// oid.
constexpr OServiceEntry kObservers[2] = {{200, 21}, {300, 31}};
constexpr OServiceEntry kManager{50, 4};
constexpr OServiceEntry kNotify{100, 21};

// Reads the input front to back; past its end every read yields zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A message of up to 300 bytes in a zero-padded buffer large enough for every record.
  size_t Message(uint8_t* buffer, size_t capacity) {
    // The length is cut to what is left of the input, so a message may be shorter than it claims.
    // The fixed input of the test asks for 156 bytes with 28 left: n becomes 28 and the rest of
    // the buffer stays zero.
    size_t n = std::min<size_t>(Byte() | (Byte() << 8), 300);
    n = std::min({n, size_ - std::min(pos_, size_), capacity});
    std::memset(buffer, 0, capacity);
    if (n > 0) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  // Never passes size_: Byte stops there and Message adds at most what is left.
  size_t pos_ = 0;
};

// Aligned because the handlers read it through record types; 512 bytes leave a zeroed tail behind
// the longest message of 300.
alignas(8) uint8_t message[512];

}  // namespace

int FuzzSubject(const uint8_t* data, size_t size) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  Input in(data, size);
  OSubject subject;
  (void)subject.SetReadyEntry(kReady);
  if (in.Byte() & 1) (void)subject.SetBufferSize(in.Byte() % 20);
  // Every pass takes at least the operation byte, so the loop ends.
  while (!in.Done()) {
    uint8_t op = in.Byte();
    // The top bit picks the observer while the whole byte picks the operation: 128 gives the
    // second observer and, as 128 % 6 is 2, SetData.
    kernel.sender = kObservers[op >> 7];
    switch (op % 6) {
      case 0: {
        size_t n = in.Message(message, sizeof message);
        (void)subject.ControlHandler(*reinterpret_cast<OControlMessage*>(message), in.Byte() % 2,
                                     n);
        break;
      }
      case 1: {
        size_t n = in.Message(message, sizeof message);
        (void)subject.ReadyHandler(*reinterpret_cast<OReadyMessage*>(message), n);
        break;
      }
      case 2: {
        uint8_t byte = in.Byte();
        (void)subject.SetData(&byte, 1);
        break;
      }
      case 3: (void)subject.NotifyObservers(); break;
      case 4: {
        // Hands back what was sent to that observer, as a well-behaved observer would.
        for (auto it = subject.begin(); it != subject.end(); ++it) {
          if (it->Entry() != kernel.sender && it->Entry().oid != kernel.sender.oid) continue;
          OReadyMessage ready;
          ready.command = objcommASSERT_READY;
          ready.observer = it->Entry();
          for (const auto& s : it->Record().sent) {
            // A ready message has room for objcommMAX_ITEMS handles; further ones are left out.
            if (ready.numOfHandles == objcommMAX_ITEMS) break;
            ready.handles[ready.numOfHandles++] = s.handle;
          }
          (void)subject.ReadyHandler(ready, ready.GetSizeOfMessage());
          break;
        }
        break;
      }
      default: subject.ClearBuffer();
    }
    kernel.sent.clear();
    kernel.replies.clear();
    kernel.console.clear();
  }
  qbxtest::ObserversGone(kernel, subject, {kObservers[0].oid, kObservers[1].oid});
  return 0;
}

int FuzzObserver(const uint8_t* data, size_t size) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  // Made once and reused by later inputs, so the kernel gains three regions in all, not three per
  // input.
  static std::vector<MemoryRegionID> regions;
  if (regions.empty()) {
    for (int i = 0; i < 3; ++i) regions.push_back(kernel.MakeForeignRegion(256));
  }
  kernel.names["OServiceManager"] = kManager;
  Input in(data, size);
  // Static because the lambda captures nothing and stays installed in the kernel after this
  // function returns.
  alignas(8) static uint8_t controlReply[20];
  kernel.onReceive = [](RBoxID, void* buffer, size_t n, uint32_t* received) {
    std::memcpy(buffer, controlReply, std::min<size_t>(n, sizeof controlReply));
    if (received) *received = sizeof controlReply;
    return 0;
  };
  // Declared outside the observer's block, so the references kept here outlive the observer and
  // are dropped only after its destruction.
  std::vector<RCRegion*> held;
  {
    OObserver observer;
    (void)observer.SetNotifyEntry(kNotify);
    while (!in.Done()) {
      uint8_t op = in.Byte();
      kernel.sender = (op & 0x80) ? OServiceEntry{77, 1} : kManager;
      switch (op % 5) {
        case 0: {
          // Filled before the handler runs, since a receive made during the call copies these
          // bytes.
          for (uint8_t& b : controlReply) b = in.Byte();
          size_t n = in.Message(message, sizeof message);
          (void)observer.ConnectHandler(*reinterpret_cast<OConnectMessage*>(message), in.Byte() % 2,
                                        n);
          break;
        }
        case 1: {
          size_t n = in.Message(message, sizeof message);
          // Item region ids point at the three regions most of the time.
          auto* notify = reinterpret_cast<ONotifyMessage*>(message);
          if (notify->type == objcommNOTIFY && in.Byte() & 1) {
            // The unsigned cast keeps the index in range for negative ids: -1 becomes 4294967295,
            // which gives region 0.
            for (ONotifyItem& item : notify->items)
              item.memID = regions[static_cast<uint32_t>(item.memID) % 3];
          }
          // Half the notifications come from a connected subject's object, naming that subject as
          // a true subject does; the rest from the manager or a stranger, naming anything.
          const uint8_t from = in.Byte();
          if ((from & 1) != 0 && observer.NumberOfSubjects() > 0 && n >= 12) {
            auto subject = observer.begin();
            // The check for at least one subject above keeps this modulo from dividing by zero.
            // With two subjects, a from of 5 gives 2 % 2, the first one.
            std::advance(subject, (from >> 1) % observer.NumberOfSubjects());
            notify->subject = subject->readyEntry;
            kernel.sender = OServiceEntry{subject->readyEntry.oid, -1};
          }
          const size_t kept = observer.Data().Size();
          // Emptied so that the count below sees only the attachments made by this call.
          kernel.log.clear();
          ONotifyEvent event;
          if (observer.NotifyHandler(*notify, &event, n) == OObserver::kNotFromSubject &&
              (observer.Data().Size() != kept || event.NumOfData() != 0 ||
               std::count(kernel.log.begin(), kernel.log.end(), "AttachMemoryRegion") != 0)) {
            std::abort();  // a refused notification maps nothing and leaves nothing behind
          }
          // The index runs from 0 to 13 and may name no region. The added reference keeps the
          // region after the event is gone, until operation 3 or the end of the input releases it.
          if (RCRegion* keep = event.RCData(in.Byte() % 14)) {
            keep->AddReference();
            held.push_back(keep);
          }
          break;
        }
        case 2: (void)observer.SendReadyAll(objcommASSERT_READY + (in.Byte() & 1)); break;
        case 3:
          if (!held.empty()) {
            held.back()->RemoveReference();
            held.pop_back();
          }
          break;
        default: {
          auto it = observer.begin();
          if (it != observer.end()) (void)observer.SendReady(objcommASSERT_READY, it->readyEntry);
        }
      }
      kernel.sent.clear();
      kernel.replies.clear();
      kernel.console.clear();
    }
  }
  for (RCRegion* r : held) r->RemoveReference();
  return 0;
}

}  // namespace qbxfuzz
