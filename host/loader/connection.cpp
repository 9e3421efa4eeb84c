// The loader's talk with the kernel: packets out, answers back, and the end of the run when the
// kernel has gone.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/common/posix_call.h"
#include "host/loader/counters.h"
#include "host/loader/loader.h"

namespace host::loader {

State& L() {
  static State* state = new State;  // never destroyed: static destructors do not run here
  return *state;
}

namespace {
void (*kernelGoneHandler)() = nullptr;
}  // namespace

// There is one slot: a later call replaces the handler set before, and null clears it.
void AtKernelGone(void (*handler)()) { kernelGoneHandler = handler; }

// The counters go out before the handler runs, since the handler may not come back. If it makes a
// request that fails, the nested call finds the slot empty, writes the counters file again and
// leaves, so the rest of the handler is skipped.
void KernelGone() {
  WriteCounters();
  // The handler may call the kernel again and come back here: it runs once.
  if (void (*handler)() = std::exchange(kernelGoneHandler, nullptr)) handler();
  L().leave();
  std::abort();  // leave() does not come back
}

// Inside the kernel's process the result points into a string held in State, so it stays valid
// only while that environment list is unchanged. If a key appears twice, the first one wins.
const char* Environment(const char* name) {
  const State& s = L();
  if (!s.inKernelProcess) return std::getenv(name);
  for (const auto& [key, value] : s.environment) {
    if (key == name) return value.c_str();
  }
  return nullptr;
}

bool InKernelProcess() { return L().inKernelProcess; }

namespace {
// Packs the head and the record into one stack buffer and passes the bytes as a second piece. A
// record may take at most 256 bytes. The size in the head leaves out the head itself: an 8-byte
// record with 20 bytes behind it gives 28.
void SendPacket(wire::Op op, const void* record, size_t recordSize, const void* bytes,
                size_t byteCount, bool wake = true) {
  uint8_t head[sizeof(wire::PacketHead) + 256];
  wire::PacketHead h{static_cast<uint32_t>(op), static_cast<uint32_t>(recordSize + byteCount)};
  std::memcpy(head, &h, sizeof h);
  if (recordSize > 0) std::memcpy(head + sizeof h, record, recordSize);
  CountPacket();
  Channel& channel = *L().channel;
  bool sent = wake ? channel.Send(head, sizeof h + recordSize, bytes, byteCount)
                   : channel.Post(head, sizeof h + recordSize, bytes, byteCount);
  if (!sent) KernelGone();
}

wire::ReplyRecord PendingRecord() { return {static_cast<uint32_t>(L().pendingReply.size()), 0}; }
}  // namespace

void FlushReply() {
  State& s = L();
  if (!s.replyPending) return;
  // Cleared before sending: if the send fails, the handler run by KernelGone may make a request,
  // which comes back here and must not send the same reply again.
  s.replyPending = false;
  wire::ReplyRecord record = PendingRecord();
  SendPacket(wire::Op::kReply, &record, sizeof record, s.pendingReply.data(), record.size);
}

// Goes to SendPacket directly, because SendOneWay would first flush the reply as a packet of its
// own instead of letting it ride along here.
void SendEndInvocation() {
  State& s = L();
  if (!s.replyPending) return SendPacket(wire::Op::kEndInvocation, nullptr, 0, nullptr, 0);
  s.replyPending = false;
  wire::ReplyRecord record = PendingRecord();
  SendPacket(wire::Op::kEndInvocation, &record, sizeof record, s.pendingReply.data(), record.size);
}

void SendOneWay(wire::Op op, const void* record, size_t recordSize, const void* bytes,
                size_t byteCount) {
  FlushReply();
  SendPacket(op, record, recordSize, bytes, byteCount);
}

void PostOneWay(wire::Op op, const void* record, size_t recordSize, const void* bytes,
                size_t byteCount) {
  FlushReply();
  SendPacket(op, record, recordSize, bytes, byteCount, false);
}

// Blocks until one packet comes back, which must be the answer. The data pointer leads into the
// shared receive buffer, so a caller copies what it needs before any further request.
wire::ResultRecord Transact(wire::Op op, const void* record, size_t recordSize, const void* bytes,
                            size_t byteCount, const uint8_t** data, int* fd) {
  uint64_t startNs = CounterClockNs();
  SendOneWay(op, record, recordSize, bytes, byteCount);
  State& s = L();
  int passed = -1;
  // The buffer holds 64-bit words, so its size in bytes is eight times its length.
  long n = s.channel->Receive(s.receiveBuffer.data(), s.receiveBuffer.size() * 8, &passed);
  if (n <= 0) KernelGone();
  CountRequest(startNs);
  const auto* p = reinterpret_cast<const uint8_t*>(s.receiveBuffer.data());
  wire::PacketHead head;
  wire::ResultRecord result{};
  std::memcpy(&head, p, sizeof head);
  if (head.op != static_cast<uint32_t>(wire::Op::kResult) ||
      static_cast<size_t>(n) < sizeof head + sizeof result) {
    std::fprintf(stderr, "zelko loader: unexpected packet %u from the kernel\n", head.op);
    std::_Exit(3);
  }
  std::memcpy(&result, p + sizeof head, sizeof result);
  TakeView(result.view);
  size_t available = static_cast<size_t>(n) - sizeof head - sizeof result;
  // The size is cut to what arrived: a record that says 100 with 40 bytes behind it yields 40.
  if (result.size > available) result.size = static_cast<uint32_t>(available);
  if (data) *data = p + sizeof head + sizeof result;
  // A caller that asks for the descriptor owns it and gets -1 when none was passed. Otherwise it
  // is closed here, or it would leak.
  if (fd)
    *fd = passed;
  else if (passed != -1)
    QBX_POSIX_CALL(close(passed));
  return result;
}

const std::vector<std::string>& ProgramArguments() { return L().arguments; }

}  // namespace host::loader
