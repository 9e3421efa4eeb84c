/*
 * Checks how a hardware address record is built, copied and printed. Its type and length decide
 * how many of the stored bytes count, and the printed text is used to see what a copy really took
 * over.
 */
#include "services/net/hw_address.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The two 0xEE bytes lie behind the six of a MAC address and would show up in the text if too much
// were copied.
const uint8_t kMac[8] = {0x00, 0x11, 0xAB, 0x7F, 0x80, 0xFF, 0xEE, 0xEE};

std::string Printed(const HWAddress& address, std::ios_base& (*base)(std::ios_base&) = std::dec) {
  std::ostringstream os;
  os << base << address;
  return os.str();
}

TEST(HWAddress, OnlyAMacAddressKeepsItsBytes) {
  HWAddress mac(HWAddressMAC, kMac);
  EXPECT_EQ(mac.type, HWAddressMAC);
  EXPECT_EQ(mac.length, 6u);
  EXPECT_EQ(Printed(mac), "MAC[0:17:171:127:128:255]");
  EXPECT_EQ(Printed(mac, std::hex), "MAC[0:11:ab:7f:80:ff]");

  HWAddress other(static_cast<HWAddressType>(2), kMac);
  EXPECT_EQ(other.type, HWAddressUnknown);
  EXPECT_EQ(other.length, 0u);
  EXPECT_EQ(Printed(other), "UNKNOWN[]");
}

TEST(HWAddress, CopiesNeverPassTheSixBytesOfStorage) {
  HWAddress copy;
  copy = HWAddress(HWAddressMAC, kMac);
  EXPECT_EQ(Printed(copy), "MAC[0:17:171:127:128:255]");

  // A length field above the storage (as a record from elsewhere may carry) is clamped to 6.
  HWAddress forged(HWAddressMAC, kMac);
  forged.length = 200;
  EXPECT_EQ(Printed(forged), "MAC[0:17:171:127:128:255]");
  HWAddress assigned;
  assigned = forged;
  EXPECT_EQ(assigned.length, 6u);
  EXPECT_EQ(Printed(assigned), "MAC[0:17:171:127:128:255]");
  HWAddress constructed(forged);
  EXPECT_EQ(constructed.length, 6u);

  HWAddress shorter;
  shorter.type = HWAddressMAC;
  shorter.length = 2;
  shorter.address[0] = 9;
  shorter.address[1] = 8;
  shorter.address[2] = 7;
  // The target held six bytes before; now only two are printed, as the length is copied too and
  // the 7 lies beyond it.
  copy = shorter;
  EXPECT_EQ(Printed(copy), "MAC[9:8]");
}

}  // namespace
