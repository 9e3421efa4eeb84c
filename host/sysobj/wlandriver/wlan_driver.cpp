// WLANDriver: a stand-in for the wireless card's driver, a card with a fixed MAC address
// (02:51:42:58:00:01) that has moved no frames and is joined to no network. Each query is served
// at its own selector (services/net/wlan_records.h: 2 MAC address, 6 Ethernet statistics, 18
// WLAN settings, 28 WLAN statistics) and answered with its whole record, every word but the
// address 0 and the status ETHER_OK; a request that is not of the record's size is refused. No
// boot description of the robot starts it; a test that needs a driver does. Selector 2 being a
// query, the life cycle is taken apart from the table.
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/sysobj/common/life_cycle_apart.h"
#include "host/sysobj/common/request_entry.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"
#include "services/net/wlan_records.h"

namespace {

constexpr uint8_t kMACAddress[6] = {0x02, 0x51, 0x42, 0x58, 0x00, 0x01};

template <typename Record>
std::vector<uint8_t> Bytes(const Record& record) {
  std::vector<uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// The record of one query; empty when the request is not of its size.
template <typename Record>
std::vector<uint8_t> Answer(size_t requestSize) {
  if (requestSize != sizeof(Record)) return {};
  Record record{};
  if constexpr (std::is_same_v<Record, NXL507C3MACAddress>) {
    std::memcpy(record.address, kMACAddress, sizeof kMACAddress);
  }
  record.status = ETHER_OK;
  return Bytes(record);
}

OSystemObject theDriver;
host::sysobj::LifeCycleApart<theDriver> lifeCycleApart;

template <int32_t Query, typename Record>
void QueryEntry(void* message) {
  host::sysobj::ServeRequest("WLANDriver", Query, message,
                             [](OID, const uint8_t*, size_t size) { return Answer<Record>(size); });
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {wlan::kQueryMACAddress, &QueryEntry<wlan::kQueryMACAddress, NXL507C3MACAddress>},
    {wlan::kQueryEtherStatistics,
     &QueryEntry<wlan::kQueryEtherStatistics, NXL507C3EtherStatistics>},
    {wlan::kQueryWLANSettings, &QueryEntry<wlan::kQueryWLANSettings, NXL507C3WLANSettings>},
    {wlan::kQueryWLANStatistics, &QueryEntry<wlan::kQueryWLANStatistics, NXL507C3WLANStatistics>},
    {kEntryTableEnd, &ObjectStartup},
};
