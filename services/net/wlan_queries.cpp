#include "services/net/wlan_queries.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"

namespace {

constexpr int kQueryFailed = 1;

// One query: the reply lands in a local copy first, so that a failed Call never leaves a partly
// written record behind.
template <typename Record>
int Query(int32_t query, Record* record) {
  if (record == nullptr) return kQueryFailed;
  OServiceEntry driver;
  if (Find("WLANDriver", &driver) != oSUCCESS) return kQueryFailed;
  Record request{};  // first word 0
  Record reply;
  std::memcpy(&reply, record, sizeof reply);
  if (Call({driver.oid, query}, &request, sizeof request, &reply, sizeof reply) != oSUCCESS) {
    return kQueryFailed;
  }
  std::memcpy(record, &reply, sizeof reply);
  return record->status;
}

}  // namespace

extern "C" {

int NXL507C3_GetMACAddress(NXL507C3MACAddress* record) {
  return Query(wlan::kQueryMACAddress, record);
}

int NXL507C3_GetEtherStatistics(NXL507C3EtherStatistics* record) {
  return Query(wlan::kQueryEtherStatistics, record);
}

int NXL507C3_GetWLANSettings(NXL507C3WLANSettings* record) {
  return Query(wlan::kQueryWLANSettings, record);
}

int NXL507C3_GetWLANStatistics(NXL507C3WLANStatistics* record) {
  return Query(wlan::kQueryWLANStatistics, record);
}

}  // extern "C"
