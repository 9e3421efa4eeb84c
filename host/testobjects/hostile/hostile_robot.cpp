// hostile_robot: the hostile acts on the simulated robot that need entries of their own (an engine
// and an observer, robot_acts.cpp), as a program apart from hostile_object so that the latter's
// entry table stays as the tests of the kernel know it.
//
// Arguments (run in DoStart, in order): race-engine, hoard-sensor (robot_acts.cpp says what each
// does). Entries: 11-15 those of the acts (robot_acts.h).
#include <string>

#include "host/loader/loader.h"
#include "host/testobjects/hostile/robot_acts.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

class HostileRobot : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    hostile::InitRobotActs(myOID_, host::loader::ProgramArguments());
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    for (const std::string& argument : host::loader::ProgramArguments()) {
      if (argument == "race-engine") hostile::StartRacingEngine({argument});
      if (argument == "hoard-sensor") hostile::StartHoarding({argument});
    }
    return oSUCCESS;
  }
};

HostileRobot theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {hostile::kSelEngineControl, &hostile::ActEntry<&hostile::EngineControl>},
    {hostile::kSelEngineReady, &hostile::ActEntry<&hostile::EngineReady>},
    {hostile::kSelEngineTimer, &hostile::ActEntry<&hostile::EngineTimer>},
    {hostile::kSelSensorConnect, &hostile::ActEntry<&hostile::SensorConnect>},
    {hostile::kSelSensorNotify, &hostile::ActEntry<&hostile::SensorNotify>},
    {kEntryTableEnd, &ObjectStartup},
};
