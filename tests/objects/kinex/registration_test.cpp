// Registration completes when every engine counted at start has sent its last registration or has
// left (died or disconnected) before sending it: an engine that dies while registering must not
// keep Move closed for ever.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects/kinex/kinex_rig.h"

namespace kinextest {
namespace {

// One step of a registration: "last N" and "entry N" are registrations of the legs motion
// "StandToSit" by engine object N, "left N" is engine object N leaving StartMotion.
struct Step {
  const char* what;
  OID engine;
  bool registeredAfter;
};

void Apply(Rig& rig, const Step& step) {
  const std::string what = step.what;
  if (what == "left") {
    rig.kinex.EnginesLeft({OServiceEntry{step.engine, 5}});
    return;
  }
  KinexMessage m =
      Rig::Move(what == "last" ? RegisterMotionLast : RegisterMotionEntry, 0x010, "StandToSit", -1);
  m.engineEntry = OServiceEntry{step.engine, 5};
  std::strcpy(m.fromPosture, "oStanding");
  std::strcpy(m.toPosture, "oSitting");
  rig.access.NotifyRegisterMotion(m);
}

TEST(Registration, AnEngineThatLeftBeforeItsLastRegistrationCountsAsDone) {
  struct Case {
    const char* label;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"an engine leaves before registering anything",
       {{"left", 62, false}, {"entry", 60, false}, {"last", 60, true}}},
      {"the last engine leaves while registering",
       {{"last", 60, false}, {"entry", 62, false}, {"left", 62, true}}},
      {"an engine that finished and then left is counted once",
       {{"last", 60, false}, {"left", 60, false}, {"left", 62, true}}},
      {"an object that was not counted at start does not count",
       {{"left", 99, false}, {"last", 60, false}, {"last", 62, true}}},
      {"every engine leaves", {{"left", 60, false}, {"left", 62, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    // No file system (a proxy region of an earlier fake kernel must not be kept): the base
    // postures fall back to "oStanding".
    rig.kernel.newSharedStatus = 1;
    rig.access.SetRegistered(false);
    rig.access.SetExpectedEngines({60, 62});
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(step.what) + " " + std::to_string(step.engine));
      Apply(rig, step);
      EXPECT_EQ(rig.access.Registered(), step.registeredAfter);
    }
  }
}

// Registration completed by the legs engine leaving: commands are taken and dispatched; the base
// postures fall back to "oStanding" here, as there is no file system.
TEST(Registration, AfterCompletionByALeftEngineCommandsRun) {
  Rig rig;
  rig.kernel.newSharedStatus = 1;
  rig.access.SetRegistered(false);
  rig.access.SetExpectedEngines({60, 62});
  Apply(rig, {"last", 60, false});
  Apply(rig, {"left", 62, true});
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 1));
  rig.access.RunServiceSteps();
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  EXPECT_EQ(rig.Console(), "Kinex NotifyRegisterMotion fail to read base posture from file\n");
}

}  // namespace
}  // namespace kinextest
