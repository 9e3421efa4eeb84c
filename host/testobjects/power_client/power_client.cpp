// power_client: a test object that, when it starts, sets and reads the power manager's volume,
// time difference, clock and station registers, registers an alarm, calibrates primitives of the
// simulated robot and asks for a shutdown and a power-off, printing each result on its console.
#include <cstdint>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"
#include "services/calibration/linear_calibration.h"
#include "services/pm/power_manager_proxy.h"
#include "services/velor/velor_api.h"

namespace {

// All the work happens in one DoStart call, in a fixed order. A status that reports failure is
// printed and the sequence goes on, so DoStart returns oSUCCESS whatever the calls answered.
class PowerClient : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    ConsolePrintf("me %d\n", myOID_);
    Power();
    Calibration();
    // These two requests come last, so every result of Power and Calibration is printed before the
    // client asks for the end.
    Show("shutdown", VELOR::PMInstance()->Shutdown(OBootCondition(3)));
    Show("power off", VELOR::PMInstance()->PowerOff());
    return oSUCCESS;
  }

 private:
  // The call under test is the argument, so it has finished before its line is printed.
  static void Show(const char* what, OStatus status) { ConsolePrintf("%s -> %d\n", what, status); }

  void Power() {
    OPowerManagerProxy& pm = *VELOR::PMInstance();
    Show("volume 3", VELOR::SetVolumeSwitch(3));
    Show("volume 4", VELOR::SetVolumeSwitch(4));
    uint8_t volume = 0;
    Show("get volume", pm.GetVolume(&volume));
    ConsolePrintf("volume %u\n", volume);
    Show("time difference 9", VELOR::SetTimeDifference(9));
    Show("time difference 13", VELOR::SetTimeDifference(13));
    // The clock read here is also the base of both alarms below: a clock of 1000 sets them for
    // 1060.
    OTime now;
    Show("get time", pm.GetTime(&now));
    ConsolePrintf("clock %d difference %d\n", now.GetClock(), now.GetTimeDif());
    // Register 14 is read back below, so a successful write and read print 0xcafe; register 15
    // only shows its write status.
    Show("set register 14", pm.SetStationRegister(14, 0xCAFE));
    Show("set register 15", pm.SetStationRegister(15, 1));
    uint32_t value = 0;
    Show("get register 14", pm.GetStationRegister(14, &value));
    ConsolePrintf("register 14 0x%x\n", value);
    OPowerStatus status;
    Show("get power status", pm.GetPowerStatus(&status));
    ConsolePrintf("robot status 0x%08x battery status 0x%04x volume %u difference %d\n",
                  status.robotStatus, status.batteryStatus, status.volume, status.timeDif);
    Show("alarm on my entry", pm.SetAlarm(OTime(now.GetClock() + 60, 9), {myOID_, 40}));
    // The alarm below names an entry of the object found here instead of one under myOID_.
    OServiceEntry manager;
    (void)Find("OPowerManager", &manager);
    Show("alarm on another's entry", pm.SetAlarm(OTime(now.GetClock() + 60, 9), {manager.oid, 4}));
  }

  static void Calibration() {
    // Both ids start at 0, and calibration is tried even when the open before it failed.
    int32_t joint = 0, camera = 0;
    Show("open joint", VELOR::OpenPrimitiveByLocator("PRM:/r2/c1-Joint2:j1", &joint));
    Show("calibrate joint", VELOR::CalibrateLinear1(joint, -5, 700, 0.5, -100, 100));
    Show("open camera",
         VELOR::OpenPrimitiveByLocator("PRM:/r1/c1/c2/c3/i1-FbkImageSensor:F1", &camera));
    Show("calibrate camera", VELOR::CalibrateLinear2(camera, 0, 0, 10, 1000, 0, 10));
  }
};

PowerClient theClient;

}  // namespace

// Life-cycle rows are enough, since DoStart makes every call itself and the client registers no
// services.
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kEntryTableEnd, &ObjectStartup},
};
