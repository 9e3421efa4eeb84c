// The loader's side of the trap: reply boxes, the entry-table registration, console and the
// debug introspection calls.
#include <algorithm>
#include <cstring>

#include "host/loader/loader.h"
#include "runtime/kernel/analyzer.h"
#include "runtime/kernel/kernel_calls.h"

namespace host::loader {
namespace {

using wire::Op;

// The return value 0 says only that the trap was served; the outcome is in b.status. On any status
// but 0 the caller's buffer and received count stay as they were.
[[nodiscard]] int32_t Receive(zelko::ReceiveBlock& b) {
  wire::BoxRecord record{};
  record.box = b.box;
  record.capacity = static_cast<uint32_t>(std::min<size_t>(b.bufferSize, wire::kMaxMessage));
  const uint8_t* data = nullptr;
  auto result = Transact(Op::kReceive, &record, sizeof record, nullptr, 0, &data);
  if (result.status == 0) {
    // Copied at once, as data is valid only until the next request. The received count is the
    // number of bytes after the cut to the buffer's size, and it is set even when no buffer was
    // given.
    size_t n = std::min<size_t>(result.size, b.bufferSize);
    if (b.buffer != nullptr) std::memcpy(b.buffer, data, n);
    if (b.received != nullptr) *b.received = static_cast<uint32_t>(n);
  }
  b.status = result.status;
  return 0;
}

// A non-null args must point at five words, which are all copied; with null the record keeps its
// zeros.
[[nodiscard]] int32_t BoxCall(Op op, RBoxID box, const int32_t* args, int32_t& status) {
  wire::BoxRecord record{};
  record.box = box;
  if (args) std::copy(args, args + 5, record.args);
  status = Transact(op, &record, sizeof record).status;
  return 0;
}

// Only the selectors travel to the kernel. The table itself stays in the program and is read again
// at each invocation, so it must outlive the run.
[[nodiscard]] int32_t RegisterEntries(zelko::RegisterEntryTableBlock& b) {
  State& s = L();
  auto table = static_cast<const ObjectEntry*>(b.table);
  if (b.count < 0 || b.count > 4096 || table == nullptr) {
    b.status = wire::kBadRequest;
    return 0;
  }
  std::vector<int32_t> selectors;
  for (int32_t i = 0; i < b.count; ++i) selectors.push_back(table[i].selector);
  wire::EntriesRecord record{b.count, s.lifeCycleApart ? wire::kLifeCycleApart : 0};
  b.status = Transact(Op::kRegisterEntries, &record, sizeof record, selectors.data(),
                      selectors.size() * sizeof(int32_t))
                 .status;
  // A refused registration leaves the earlier table and selectors in force, so both change
  // together or not at all.
  if (b.status == 0) {
    s.table = table;
    // SetTimer looks selectors up with a binary search, which needs them sorted. The kernel was
    // sent them in table order.
    std::sort(selectors.begin(), selectors.end());
    s.selectors = std::move(selectors);
  }
  return 0;
}

[[nodiscard]] int32_t FollowUp(zelko::StartupFollowUpBlock& b) {
  wire::FollowUpRecord record{b.code, b.count};
  b.status = Transact(Op::kStartupFollowUp, &record, sizeof record).status;
  return 0;
}

// Splits the text into packets of at most kMaxMessage bytes: a text one byte longer than that goes
// as a full packet and a packet of one byte. If a later packet is refused, its negative status is
// returned and the count already written is lost to the caller.
[[nodiscard]] int32_t ConsoleWrite(const zelko::ConsoleBlock& b) {
  auto text = static_cast<const uint8_t*>(b.buffer);
  size_t done = 0;
  // The test comes last so that an empty write still makes one request and gets the kernel's
  // status for the descriptor.
  do {
    size_t chunk = std::min<size_t>(b.length - done, wire::kMaxMessage);
    wire::ConsoleRecord record{b.descriptor, static_cast<uint32_t>(chunk)};
    auto result = Transact(Op::kConsoleWrite, &record, sizeof record, text + done, chunk);
    if (result.status < 0) return result.status;
    done += chunk;
  } while (done < b.length);
  return static_cast<int32_t>(done);
}

// Makes a single request, so a long read may return less than was asked for. A positive status is
// the number of bytes read; zero or a negative status leaves the buffer untouched.
[[nodiscard]] int32_t ConsoleRead(const zelko::ConsoleBlock& b) {
  wire::ConsoleRecord record{b.descriptor,
                             static_cast<uint32_t>(std::min<size_t>(b.length, wire::kMaxMessage))};
  const uint8_t* data = nullptr;
  auto result = Transact(Op::kConsoleRead, &record, sizeof record, nullptr, 0, &data);
  if (result.status > 0) std::memcpy(b.buffer, data, static_cast<size_t>(result.status));
  return result.status;
}

[[nodiscard]] int32_t Analyzer(int32_t call, zelko::AnalyzerBlock& b) {
  wire::AnalyzerRecord record{call, {b.args[0], b.args[1], b.args[2]}, b.capacity, 0};
  const uint8_t* data = nullptr;
  auto result = Transact(Op::kAnalyzer, &record, sizeof record, nullptr, 0, &data);
  b.status = result.status;
  if (result.status == 0) {
    if (b.value != nullptr) *b.value = static_cast<int32_t>(result.value);
    // The capacity counts 32-bit words while the result's size counts bytes: a capacity of 10 lets
    // at most 40 bytes through.
    size_t n = std::min<size_t>(result.size, b.capacity * sizeof(int32_t));
    if (b.buffer != nullptr) std::memcpy(b.buffer, data, n);
  }
  return 0;
}

}  // namespace

// Console calls return their byte count or negative status directly. Kernel calls that are
// recognised return 0 and leave their outcome in the block's status, so a caller must look at
// both. The space and call number alone decide which type the block is cast to, so they must match
// what the caller passed.
[[nodiscard]] int32_t Trap(int32_t space, int32_t call, void* block) {
  if (block == nullptr) return wire::kBadRequest;
  if (space == zelko::kTrapSpaceConsole) {
    auto& b = *static_cast<zelko::ConsoleBlock*>(block);
    if (call == zelko::kTrapConsoleWrite) return ConsoleWrite(b);
    if (call == zelko::kTrapConsoleRead) return ConsoleRead(b);
    return wire::kNotSupported;
  }
  if (space != zelko::kTrapSpaceKernel) return wire::kNotSupported;
  switch (call) {
    case zelko::kTrapReceive: return Receive(*static_cast<zelko::ReceiveBlock*>(block));
    case zelko::kTrapCleanRBox: {
      auto& b = *static_cast<zelko::RBoxBlock*>(block);
      return BoxCall(Op::kCleanRBox, b.box, nullptr, b.status);
    }
    case zelko::kTrapSetReplyEvent: {
      auto& b = *static_cast<zelko::SetReplyEventBlock*>(block);
      return BoxCall(Op::kSetReplyEvent, b.box, b.args, b.status);
    }
    case zelko::kTrapDelete: {
      auto& b = *static_cast<zelko::StatusBlock*>(block);
      b.status = Transact(Op::kDelete, nullptr, 0).status;
      return 0;
    }
    case zelko::kTrapRegisterEntryTable:
      return RegisterEntries(*static_cast<zelko::RegisterEntryTableBlock*>(block));
    case zelko::kTrapStartupFollowUp:
      return FollowUp(*static_cast<zelko::StartupFollowUpBlock*>(block));
    default:
      // Analyzer calls share one block type, and the call number goes to the kernel in the record,
      // so they need no cases of their own.
      if (zelko::IsAnalyzerCall(call)) {
        return Analyzer(call, *static_cast<zelko::AnalyzerBlock*>(block));
      }
      return wire::kNotSupported;
  }
}

}  // namespace host::loader
