// OPowerManager: the host's power manager, a robot resting on its station with a full battery
// (power_manager_state.h). Serves every request of the power manager proxy on its own selector:
// 4-23, 30 and 31 are answered; Shutdown (24) and PowerOff (25) arrive without a reply and are
// printed on the console and logged through the system logger. Each request is checked against
// its record size and the true sender before anything changes.
#include <string>

#include "host/loader/loader.h"
#include "host/sysobj/common/request_entry.h"
#include "host/sysobj/powermanager/power_manager_state.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/log/osyslog.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"
#include "services/pm/pm_records.h"

namespace {

class PowerManager : public OSystemObject {
 public:
  void Serve(int32_t selector, void* message) {
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    host::sysobj::ServeRequest("OPowerManager", selector, message,
                               [&](OID sender, const uint8_t* request, size_t size) {
                                 return state_.Answer(selector, sender, request, size, now);
                               });
  }

  void Notice(int32_t selector, void* message) {
    const OID sender = host::sysobj::TrueSender();
    size_t size = host::loader::InvocationSize();
    std::string line = state_.Notice(selector, sender, static_cast<const uint8_t*>(message), size);
    if (line.empty()) {
      ConsolePrintf("OPowerManager: refused a request of %zu bytes on selector %d from oid %d\n",
                    size, selector, sender);
      return;
    }
    ConsolePrintf("OPowerManager: %s\n", line.c_str());
    osyslog(1, "OPowerManager: %s", line.c_str());
  }

 private:
  host::sysobj::powermanager::PowerManagerState state_;
};

PowerManager thePowerManager;

template <int32_t Selector>
void RequestEntry(void* message) {
  thePowerManager.Serve(Selector, message);
  EndEntry();
}

template <int32_t Selector>
void NoticeEntry(void* message) {
  thePowerManager.Notice(Selector, message);
  EndEntry();
}

}  // namespace

// clang-format off
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(thePowerManager),
    {4, &RequestEntry<4>},   {5, &RequestEntry<5>},   {6, &RequestEntry<6>},
    {7, &RequestEntry<7>},   {8, &RequestEntry<8>},   {9, &RequestEntry<9>},
    {10, &RequestEntry<10>}, {11, &RequestEntry<11>}, {12, &RequestEntry<12>},
    {13, &RequestEntry<13>}, {14, &RequestEntry<14>}, {15, &RequestEntry<15>},
    {16, &RequestEntry<16>}, {17, &RequestEntry<17>}, {18, &RequestEntry<18>},
    {19, &RequestEntry<19>}, {20, &RequestEntry<20>}, {21, &RequestEntry<21>},
    {22, &RequestEntry<22>}, {23, &RequestEntry<23>}, {30, &RequestEntry<30>},
    {31, &RequestEntry<31>},
    {pm::kSelectorShutdown, &NoticeEntry<pm::kSelectorShutdown>},
    {pm::kSelectorPowerOff, &NoticeEntry<pm::kSelectorPowerOff>},
    {kEntryTableEnd, &ObjectStartup},
};
// clang-format on
