/*
 * Pins the names of two error enumerations to their numbers by printing every value in order and
 * comparing one long text. Values outside each range must fall back to a text for unknown errors.
 */
#include "services/net/net_errors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(NetErrors, IPv4ErrorNames) {
  std::ostringstream all;
  // The order carries the check: an enumerator inserted in the middle would shift the names after
  // it, so that 3, for example, would no longer print IPV4_ADDRESSINUSE.
  for (int32_t e = 0; e <= 16; ++e) all << static_cast<IPv4Error>(e) << " ";
  EXPECT_EQ(all.str(),
            "IPV4_SUCCESS IPV4_FAIL IPV4_NOMEMORY IPV4_ADDRESSINUSE IPV4_ADDRESSERROR "
            "IPV4_INVALID_REQUEST IPV4_CONNECTION_CLOSED IPV4_CONNECTION_BUSY "
            "IPV4_CONNECTION_RESET IPV4_CONNECTION_TIMEOUT IPV4_NETWORK_UNREACHABLE "
            "IPV4_HOST_UNREACHABLE IPV4_PROTOCOL_UNREACHABLE IPV4_PORT_UNREACHABLE "
            "IPV4_MESSAGE_TOO_LONG IPV4_TIME_EXCEEDED IPV4_TTL_EXCEEDED ");
  // 17 is the first value past the end and -1 lies before the start; the fallback text includes
  // the number.
  for (int32_t e : {17, -1}) {
    std::ostringstream os;
    os << static_cast<IPv4Error>(e);
    EXPECT_EQ(os.str(), "Unknown IPv4Error: " + std::to_string(e));
  }
}

TEST(NetErrors, ZynErrorNames) {
  std::string all;
  // 29 is the last named value, ZYN_INITIALIZING, so a new enumerator needs both this bound and
  // the text extended.
  for (int32_t e = 0; e <= 29; ++e)
    all += std::string(zynErrorString(static_cast<zynError>(e))) + " ";
  EXPECT_EQ(all,
            "ZYN_SUCCESS ZYN_FAIL ZYN_NOMEMORY ZYN_INVALIDPTR ZYN_NO_STATE_TRANSITION "
            "ZYN_SDU_BADRANGE ZYN_SDU_NOMORE_DATACELL ZYN_SDU_NOOWNER ZYN_SDUPOOL_ALLOCATED "
            "ZYN_SDUPOOL_NOTASSIGNED ZYN_QUEUE_EMPTY ZYN_QUEUE_STATE ZYN_QUEUE_CLOSED "
            "ZYN_QUEUE_REJECTED ZYN_QUEUE_BLOCKED ZYN_INVALIDMODULEID ZYN_TMR_TYPE_INVALID "
            "ZYN_TMR_MAXNMBR_REACHED ZYN_NOMESSAGES ZYN_NAMING_ENTRY_EXISTS "
            "ZYN_NAMING_NO_SUCH_NAME ZYN_NAMING_NAME_INVALID ZYN_REGISTRY_DUPLICATE_KEY "
            "ZYN_REGISTRY_NO_KEY ZYN_REGISTRY_WRONG_TYPE ZYN_REGISTRY_INVALID_KEY "
            "ZYN_REGISTRY_INVALID_VALUE ZYN_ENDPOINT_NOFACTORY ZYN_NOT_INITIALIZED "
            "ZYN_INITIALIZING ");
  // Unlike the IPv4 names, this fallback is one fixed text without the number.
  EXPECT_STREQ(zynErrorString(static_cast<zynError>(30)), "UNKNOWN ZYN ERROR");
  EXPECT_STREQ(zynErrorString(static_cast<zynError>(-1)), "UNKNOWN ZYN ERROR");
  std::ostringstream os;
  // The stream operator must give the same texts as zynErrorString, the fallback included.
  os << ZYN_QUEUE_BLOCKED << "," << static_cast<zynError>(31);
  EXPECT_EQ(os.str(), "ZYN_QUEUE_BLOCKED,UNKNOWN ZYN ERROR");
}

}  // namespace
