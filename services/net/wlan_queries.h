// Queries to the wireless card's driver ("WLANDriver"), looked up by name on every call. Each
// returns the driver's status from the record's last word, or 1 when there is no driver, the
// request fails or the record is null; on such a failure the caller's record is left untouched.
#pragma once

#include "services/net/wlan_records.h"

extern "C" {
int NXL507C3_GetMACAddress(NXL507C3MACAddress* record);
int NXL507C3_GetEtherStatistics(NXL507C3EtherStatistics* record);
int NXL507C3_GetWLANSettings(NXL507C3WLANSettings* record);
int NXL507C3_GetWLANStatistics(NXL507C3WLANStatistics* record);
}
