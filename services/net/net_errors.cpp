/*
 * Maps network error numbers to their names for logs and streams. Each table is indexed directly
 * by the error value, and NameIn does the range test for both. The static_asserts compare only the
 * table size with the last enumerator, so a new name must also stand at the position of its value.
 */
#include "services/net/net_errors.h"

#include <iterator>

namespace {

// clang-format off
constexpr const char* kIPv4Names[] = {
    "IPV4_SUCCESS", "IPV4_FAIL", "IPV4_NOMEMORY", "IPV4_ADDRESSINUSE", "IPV4_ADDRESSERROR",
    "IPV4_INVALID_REQUEST", "IPV4_CONNECTION_CLOSED", "IPV4_CONNECTION_BUSY",
    "IPV4_CONNECTION_RESET", "IPV4_CONNECTION_TIMEOUT", "IPV4_NETWORK_UNREACHABLE",
    "IPV4_HOST_UNREACHABLE", "IPV4_PROTOCOL_UNREACHABLE", "IPV4_PORT_UNREACHABLE",
    "IPV4_MESSAGE_TOO_LONG", "IPV4_TIME_EXCEEDED", "IPV4_TTL_EXCEEDED",
};
// clang-format on
static_assert(std::size(kIPv4Names) == IPV4_TTL_EXCEEDED + 1);

// clang-format off
constexpr const char* kZynNames[] = {
    "ZYN_SUCCESS", "ZYN_FAIL", "ZYN_NOMEMORY", "ZYN_INVALIDPTR", "ZYN_NO_STATE_TRANSITION",
    "ZYN_SDU_BADRANGE", "ZYN_SDU_NOMORE_DATACELL", "ZYN_SDU_NOOWNER", "ZYN_SDUPOOL_ALLOCATED",
    "ZYN_SDUPOOL_NOTASSIGNED", "ZYN_QUEUE_EMPTY", "ZYN_QUEUE_STATE", "ZYN_QUEUE_CLOSED",
    "ZYN_QUEUE_REJECTED", "ZYN_QUEUE_BLOCKED", "ZYN_INVALIDMODULEID", "ZYN_TMR_TYPE_INVALID",
    "ZYN_TMR_MAXNMBR_REACHED", "ZYN_NOMESSAGES", "ZYN_NAMING_ENTRY_EXISTS",
    "ZYN_NAMING_NO_SUCH_NAME", "ZYN_NAMING_NAME_INVALID", "ZYN_REGISTRY_DUPLICATE_KEY",
    "ZYN_REGISTRY_NO_KEY", "ZYN_REGISTRY_WRONG_TYPE", "ZYN_REGISTRY_INVALID_KEY",
    "ZYN_REGISTRY_INVALID_VALUE", "ZYN_ENDPOINT_NOFACTORY", "ZYN_NOT_INITIALIZED",
    "ZYN_INITIALIZING",
};
// clang-format on
static_assert(std::size(kZynNames) == ZYN_INITIALIZING + 1);

// The name of number in a table, or null when the table has none.
template <size_t N>
const char* NameIn(const char* const (&names)[N], int32_t number) {
  // The sign is tested before the cast, as a negative number would turn into a huge index. The
  // IPv4 table accepts 0 to 16, the other one 0 to 29.
  return number >= 0 && static_cast<size_t>(number) < N ? names[number] : nullptr;
}

}  // namespace

// An unlisted value keeps its number in the output: 17 prints "Unknown IPv4Error: 17". The cast to
// int32_t matters, because streaming error itself would call this operator again without end.
std::ostream& operator<<(std::ostream& os, IPv4Error error) {
  if (const char* name = NameIn(kIPv4Names, error)) return os << name;
  return os << "Unknown IPv4Error: " << static_cast<int32_t>(error);
}

// Never returns null. The result is a string literal, so callers may keep the pointer and must not
// free it.
const char* zynErrorString(zynError error) {
  const char* name = NameIn(kZynNames, error);
  return name != nullptr ? name : "UNKNOWN ZYN ERROR";
}

std::ostream& operator<<(std::ostream& os, zynError error) { return os << zynErrorString(error); }
