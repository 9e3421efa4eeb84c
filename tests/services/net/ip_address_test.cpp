/*
 * Checks an IPv4 address that is read from text or from four numbers, held as one 32-bit value
 * with the first part in the top byte, and written back in two forms. The stream form has brackets
 * and follows the stream's number base, while GetAsString gives plain decimal text.
 */
#include "services/net/ip_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

std::string Printed(const IPAddress& address, std::ios_base& (*base)(std::ios_base&) = std::dec) {
  std::ostringstream os;
  os << base << address;
  return os.str();
}

TEST(IPAddress, ReadsTheDottedText) {
  struct Case {
    const char* text;
    uint32_t address;
  };
  // clang-format off
  const Case cases[] = {
      {"192.168.0.1", 0xC0A80001},
      {"10.0.0", 0},
      {"1.2.3.4.5", 0},
      {"1.2.3.4.", 0},
      {"1.2.3.4x", 0x01020304},
      {"1.2.3.4 5.6", 0x01020304},
      {"1.2.x.4", 0},          // the reading ends after two dots
      {".1.2.3", 0x00010203},  // an empty part is 0
      {"1.2.3.300", 0x0102032C},  // no range test: 300 is or-ed over the third part
      {"4294967297.0.0.1", 0x01000001},  // a part wraps at 32 bits before it is shifted
      {"", 0},
      {"255.255.255.255", 0xFFFFFFFF},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IPAddress(c.text).Address(), c.address);
  }
  EXPECT_EQ(IPAddress(static_cast<const char*>(nullptr)).Address(), 0u);
  EXPECT_EQ(IPAddress(192, 168, 0, 1).Address(), 0xC0A80001u);
  EXPECT_EQ(IP_ADDR_ANY.Address(), 0u);
  EXPECT_EQ(IP_ADDR_BROADCAST.Address(), 0xFFFFFFFFu);
}

TEST(IPAddress, PrintedForms) {
  EXPECT_EQ(Printed(IPAddress("192.168.0.1")), "[192.168.0.1]");
  EXPECT_EQ(Printed(IPAddress("192.168.0.1"), std::hex), "[c0.a8.0.1]");
  EXPECT_EQ(Printed(IP_ADDR_ANY), "[0.0.0.0]");

  char buffer[24];
  // The longest text needs 16 bytes with its terminator, yet 17 are cleared, so a caller must
  // provide 17 even for a short address.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(IP_ADDR_ANY.GetAsString(buffer), buffer);
  EXPECT_STREQ(buffer, "0.0.0.0");
  for (int i = 7; i < 17; ++i) EXPECT_EQ(buffer[i], '\0') << i;  // 17 bytes cleared
  EXPECT_EQ(buffer[17], 'x');
  EXPECT_STREQ(IP_ADDR_BROADCAST.GetAsString(buffer), "255.255.255.255");
  EXPECT_STREQ(IPAddress(10, 0, 200, 7).GetAsString(buffer), "10.0.200.7");
}

}  // namespace
