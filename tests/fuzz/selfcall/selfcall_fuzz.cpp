// The self-call mailbox: sends, replies, receives and clean-ups in any order and nesting. The
// entries that the sends reach read their behaviour from the input: reply with some bytes, reply
// twice, not reply, abandon or collect their own box while it waits, or self-call again. One entry
// is a subject's real control handler, as an observer's self-connection reaches it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/comm/osubject.h"
#include "runtime/selfcall/self_invoke.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace {

using qbxfuzz::FuzzInput;

constexpr int kScripted = 4;  // selector of the scripted entry; the subject's is 5; 6 has none
constexpr int kSubjectControl = 5;
constexpr int kMaxDepth = 4;
constexpr size_t kMessageSize = sizeof(OControlMessage);

FuzzInput* input = nullptr;
OSubject* subject = nullptr;
int depth = 0;
std::vector<SelfReplyMsgInfo*> held;  // boxes the driver got back from its sends
uint8_t reply[64];

int Selector() { return kScripted + input->Byte() % 3; }

OStatus Reply() {
  const size_t n = input->Byte() % (sizeof reply + 1);
  input->Bytes(reply, n);
  return ReplySelf(reply, n);
}

OStatus Send() {
  alignas(8) uint8_t message[kMessageSize];
  input->Bytes(message, kMessageSize);
  const size_t size = (input->Byte() & 1) ? kMessageSize : 0;
  SelfReplyMsgInfo* box = nullptr;
  ++depth;
  const OStatus status = SendSelfWithRBox(Selector(), message, size, &box);
  --depth;
  if (box != nullptr) held.push_back(box);
  return status;
}

SelfReplyMsgInfo* HeldBox() {
  if (held.empty()) return nullptr;
  return held[input->Byte() % held.size()];
}

// The box of the call this entry runs in: the last box of the list.
SelfReplyMsgInfo* OwnBox() { return SelfReplyBuffer_.empty() ? nullptr : SelfReplyBuffer_.back(); }

void Receive(SelfReplyMsgInfo* box) {
  uint8_t buffer[64];
  size_t size = 0;
  const size_t bufferSize = input->Byte() % (sizeof buffer + 1);
  (void)ReceiveSelf(box, buffer, bufferSize, (input->Byte() & 1) ? &size : nullptr);
}

void ScriptedEntry(void*) {
  switch (input->Byte() % 7) {
    case 0: Reply(); break;
    case 1: break;  // no answer
    case 2:
      Reply();
      Reply();
      break;
    case 3:
      if (depth < kMaxDepth) Send();
      if (input->Byte() & 1) Reply();
      break;
    case 4:
      (void)CleanSelfRBox(OwnBox());  // gives up on its own answer: the late reply frees the box
      Reply();
      break;
    case 5:
      Receive(OwnBox());
      Reply();
      break;
    default: {
      alignas(8) uint8_t buffer[kMessageSize] = {};
      if (depth < kMaxDepth) {
        ++depth;
        (void)CallSelf(Selector(), buffer, input->Byte() % 2 ? sizeof buffer : 0, buffer,
                       input->Byte() % 65);
        --depth;
      }
      Reply();
    }
  }
}

void SubjectControlEntry(void* message) {
  if (message == nullptr) return;
  (void)subject->ControlHandler(*static_cast<const OControlMessage*>(message), input->Byte() % 2);
}

// Boxes that left the list were freed: the driver forgets them.
void Prune() {
  held.erase(std::remove_if(held.begin(), held.end(),
                            [](SelfReplyMsgInfo* box) {
                              return std::find(SelfReplyBuffer_.begin(), SelfReplyBuffer_.end(),
                                               box) == SelfReplyBuffer_.end();
                            }),
             held.end());
}

// Ends the input with an empty mailbox, as a finished invocation leaves it.
void Drain() {
  for (SelfReplyMsgInfo* box : SelfReplyBuffer_) {
    delete[] box->data;
    delete box;
  }
  SelfReplyBuffer_.clear();
  held.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  qbxtest::SelfEntries()[kScripted] = &ScriptedEntry;
  qbxtest::SelfEntries()[kSubjectControl] = &SubjectControlEntry;
  FuzzInput in(data, size);
  input = &in;
  OSubject owner;
  (void)owner.SetReadyEntry(OServiceEntry{100, kSubjectControl});
  subject = &owner;
  for (int steps = 0; steps < 200 && !in.Done(); ++steps) {
    switch (in.Byte() % 6) {
      case 0: Send(); break;
      case 1: Reply(); break;
      case 2: Receive(HeldBox()); break;
      case 3: (void)CleanSelfRBox(HeldBox()); break;
      case 4: {
        alignas(8) uint8_t buffer[kMessageSize] = {};
        (void)CallSelf(Selector(), buffer, sizeof buffer, buffer, in.Byte() % 65);
        break;
      }
      default: Receive(OwnBox()); break;
    }
    Prune();
    kernel.sent.clear();
    kernel.replies.clear();
    kernel.console.clear();
    kernel.log.clear();
  }
  Drain();
  subject = nullptr;
  input = nullptr;
  return 0;
}
