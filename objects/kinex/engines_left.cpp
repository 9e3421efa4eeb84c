// Engines that left the StartMotion subject: they disconnected, or their object died and the
// service manager removed them. Their motions can never run again, so the body parts they served
// stop using them and every other part goes on.
#include "objects/kinex/kinex.h"

// Each network retires the engines' motions: a command that needs one fails later like any command
// whose path cannot be planned (FinishCommandIncomplete). A command running or planned over one
// now can never get its result: it ends at once.
void Kinex::EnginesLeft(const std::vector<OServiceEntry>& engines) {
  if (engines.empty()) return;
  for (const OServiceEntry& engine : engines) departedEngines_.push_back(engine.oid);
  for (int n = 0; n < kNetworks; ++n) {
    int retired = 0;
    for (const OServiceEntry& engine : engines) retired += network_[n]->RetireEngine(engine);
    if (retired > 0 && network_[n]->PathUsesRetired()) AbandonFrontCommand(n);
  }
  // An engine that left while registering never sends its last registration.
  CompleteIfEveryEngineIsDone();
  RunServiceSteps();
}

// The front command ends Incomplete. A network that was on the arc rests at "oNeutral", as after an
// emergency stop: where the engine left the part is not known.
void Kinex::AbandonFrontCommand(int n) {
  Network& network = *network_[n];
  MotionCommand front;
  if (!network.FrontCommand(front)) return;
  if (network.IsOnArc()) network.SetPostureByName("oNeutral");
  network.ClearPath();
  network.PopCommand();
  stopRequested_[n] = estopRequested_[n] = false;
  stopSent_[n] = estopSent_[n] = false;
  RemoveDummyCommands(front.id_);
  QueueFinishIncomplete(n, front);
  CompleteEStop();
}
