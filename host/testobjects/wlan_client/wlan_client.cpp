// wlan_client: a test object that runs the four wireless card queries when it starts and prints,
// for each, its result, the selectors it called the driver at and the record as the driver left
// it (each record preset to 0xee bytes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/testobjects/call_spy/call_spy.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"
#include "services/net/wlan_queries.h"

namespace {

class WlanClient : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    host::testobjects::CallSpy::Watch("WLANDriver");
    Query<NXL507C3MACAddress>("GetMACAddress", &NXL507C3_GetMACAddress);
    Query<NXL507C3EtherStatistics>("GetEtherStatistics", &NXL507C3_GetEtherStatistics);
    Query<NXL507C3WLANSettings>("GetWLANSettings", &NXL507C3_GetWLANSettings);
    Query<NXL507C3WLANStatistics>("GetWLANStatistics", &NXL507C3_GetWLANStatistics);
    return oSUCCESS;
  }

 private:
  template <typename Record>
  static void Query(const char* name, int (*query)(Record*)) {
    Record record;
    std::memset(&record, 0xee, sizeof record);
    int result = query(&record);
    std::string bytes;
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    char hex[3];
    for (size_t i = 0; i < sizeof record; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", p[i]);
      bytes += hex;
    }
    ConsolePrintf("%s -> %d, selectors:%s, record %s\n", name, result,
                  host::testobjects::CallSpy::Take().c_str(), bytes.c_str());
  }
};

WlanClient theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kEntryTableEnd, &ObjectStartup},
};
