// What the kernel's check of a request found, before the request may change anything: the status
// the caller is answered and how the refusal is logged. A request whose check passes is acted on;
// one that fails is rejected as its verdict says and leaves the kernel as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/common/wire.h"
#include "host/kernel/boot_description.h"

namespace host::kernel {

// The per-object limits of the boot description that a request can run into.
enum class Limit { kRegions, kRegionBytes, kMessages, kReplyBoxes, kTimers, kConsoleBytes };

// As the log names it: "NAME: over its limit of N <name>".
const char* LimitName(Limit limit);
uint64_t LimitValue(const ObjectLimits& limits, Limit limit);

struct [[nodiscard]] Verdict {
  enum class Log {
    kNone,             // answered with the status alone
    kRefusal,          // "NAME: refused request: WHY", whether answered or not
    kRefusalIfOneWay,  // the same with the status, only when it was sent one way (no answer)
    kEntryTable,       // "NAME: entry table refused (WHY)"
  };

  int32_t status = wire::kOk;
  Log log = Log::kNone;
  std::string why;
  std::optional<Limit> limit;  // the limit it would cross: named in the log once per object

  bool Passed() const { return status == wire::kOk; }

  static Verdict Pass() { return {}; }
  static Verdict Quiet(int32_t status) { return {status, Log::kNone, {}, {}}; }
  static Verdict Refused(int32_t status, std::string why) {
    return {status, Log::kRefusal, std::move(why), {}};
  }
  static Verdict RefusedIfOneWay(int32_t status, std::string why) {
    return {status, Log::kRefusalIfOneWay, std::move(why), {}};
  }
  // A request beyond a limit; `why` is logged like RefusedIfOneWay's, when given.
  static Verdict OverLimit(Limit limit, int32_t status, std::string why = {}) {
    return {status, why.empty() ? Log::kNone : Log::kRefusalIfOneWay, std::move(why), limit};
  }
};

}  // namespace host::kernel
