// Requests and replies of the wireless card's driver, the system object "WLANDriver". Each query
// sends a request of its reply's size whose first word is 0; the driver fills the reply, whose last
// word is the driver's status (EtherStatus). The meaning of the other reply words is the driver's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wlan {

// The driver's entry of each query.
inline constexpr int32_t kQueryMACAddress = 2;
inline constexpr int32_t kQueryEtherStatistics = 6;
inline constexpr int32_t kQueryWLANSettings = 18;
inline constexpr int32_t kQueryWLANStatistics = 28;

}  // namespace wlan

enum EtherStatus : int32_t {
  ETHER_OK = 0,
  ETHER_UNSUPPORTED,
  ETHER_NO_MEMORY,
  ETHER_INVALID_PROTOCOL,
  ETHER_INVALID_ADDRESS,
  ETHER_INVALID_PORT,
  ETHER_INVALID_ATTR,
  ETHER_NO_CLIENT_ENTRY,
  ETHER_INVALID_HANDLE,
  ETHER_RCV_IDLE,
  ETHER_RCV_BUSY,
  ETHER_NO_ADDRESS_ENTRY,
  ETHER_NO_DEVICE,
};

struct NXL507C3MACAddress {
  uint8_t address[6];
  uint8_t reserved[6];
  int32_t status;
};
static_assert(sizeof(NXL507C3MACAddress) == 16);
static_assert(offsetof(NXL507C3MACAddress, reserved) == 6);
static_assert(offsetof(NXL507C3MACAddress, status) == 12);

struct NXL507C3EtherStatistics {
  uint32_t words[10];
  int32_t status;
};
static_assert(sizeof(NXL507C3EtherStatistics) == 44);
static_assert(offsetof(NXL507C3EtherStatistics, status) == 40);

struct NXL507C3WLANSettings {
  uint32_t words[25];
  int32_t status;
};
static_assert(sizeof(NXL507C3WLANSettings) == 104);
static_assert(offsetof(NXL507C3WLANSettings, status) == 100);

struct NXL507C3WLANStatistics {
  uint32_t words[5];
  int32_t status;
};
static_assert(sizeof(NXL507C3WLANStatistics) == 24);
static_assert(offsetof(NXL507C3WLANStatistics, status) == 20);
