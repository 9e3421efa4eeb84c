// Service step 5: find one inconsistency between the networks per step and repair it, and the
// diagnostics that show the networks.
#include "objects/kinex/kinex.h"
#include "runtime/libc/console_stream.h"

// Each caller reports before it changes anything, so the buffers printed here still show the
// inconsistent state and not the repaired one.
void Kinex::ReportDeadLock(const char* line) {
  ConsoleOut() << "Kinex::ProcessOfDeadLock ### error ###\n" << line << "\n";
  PrintComBuf();
}

// The checks run in a fixed order and each repair returns at once, so a later check can count on
// the earlier ones having found nothing. Check 2, for example, never sees a dummy at the whole
// body's front, because check 1 has already returned for it. A second inconsistency waits for the
// next service step.
void Kinex::ProcessOfDeadLock() {
  Network& whole = *network_[kWhole];
  bool partOnArc = false;
  for (int part : kParts) partOnArc = partOnArc || network_[part]->IsOnArc();

  // 0: the whole body and a part move at once.
  if (whole.IsOnArc() && partOnArc) {
    ReportDeadLock("\terr(0): move both(all,part) -> initialize");
    InitializeNetwork();
    return;
  }

  // Holds a command only when wholeHasFront is true, so each later use tests that flag first.
  MotionCommand wholeFront;
  const bool wholeHasFront = whole.FrontCommand(wholeFront) != 0;
  // 1: nothing of the whole body waits for a dummy of its own.
  if (wholeHasFront && wholeFront.kind == MotionCommand::kDummy) {
    ReportDeadLock("\terr(1): frist all-com is dummy -> remove");
    whole.PopCommand();
    return;
  }

  // 2: a whole-body command that some part does not hold a dummy for could never start.
  if (wholeHasFront && wholeFront.kind != MotionCommand::kEStop) {
    const SequenceID e = wholeFront.id_;
    bool missing = false;
    // One part without the dummy is enough. If parts 1 and 3 hold it and part 2 does not, missing
    // turns true at part 2.
    for (int part : kParts) missing = missing || !network_[part]->HasDummy(e);
    if (missing) {
      ReportDeadLock("\terr(2): no dummy for all-com -> remove");
      whole.PopCommand();
      // The parts that did hold a dummy must lose it together with the command, or they would wait
      // for an id that is gone.
      for (int part : kParts) network_[part]->RemoveDummies(e);
      return;
    }
  }

  // 3: a part waits on a dummy whose command no longer exists anywhere.
  bool orphan = false;
  SequenceID orphanID = kNoSequenceID;
  for (int part : kParts) {
    MotionCommand front;
    if (!network_[part]->FrontCommand(front) || front.kind != MotionCommand::kDummy) continue;
    bool carried = false;
    for (int k = 0; k < kNetworks; ++k) {
      // All four networks are searched, because a dummy may stand for another part's command as
      // well as for one of the whole body.
      carried = carried || network_[k]->HasNormalCommand(front.id_);
    }
    if (!carried) {
      orphan = true;
      // The last orphan found wins. If part 1 waits for lost command 7 and part 3 for lost command
      // 9, this call removes 9 and a later one finds 7.
      orphanID = front.id_;
    }
  }
  if (orphan) {
    ReportDeadLock("\terr(3): no all/part-com for dummy -> remove");
    for (int part : kParts) network_[part]->RemoveDummies(orphanID);
    return;
  }

  // 4: an emergency stop that did not reach every network would hold the others for ever.
  int estopNetwork = -1;
  bool someoneWithout = false;
  for (int k = 0; k < kNetworks; ++k) {
    MotionCommand front;
    // The test on estopNetwork keeps the lowest network whose front is an emergency stop; -1 means
    // there is none.
    if (estopNetwork < 0 && network_[k]->FrontCommand(front) &&
        front.kind == MotionCommand::kEStop) {
      estopNetwork = k;
    }
    someoneWithout = someoneWithout || !network_[k]->HasEStop();
  }
  if (estopNetwork >= 0 && someoneWithout) {
    MotionCommand front;
    // Read again because the loop's copy is out of scope. Its id selects which stop is removed
    // from all four networks.
    network_[estopNetwork]->FrontCommand(front);
    ReportDeadLock("\terr(4): no full estop -> remove estop");
    for (int k = 0; k < kNetworks; ++k) {
      network_[k]->RemoveCommands(MotionCommand::kEStop, front.id_);
    }
    return;
  }

  // 5: a network moves without a path to account for the motion.
  for (int k = 0; k < kNetworks; ++k) {
    if (network_[k]->IsOnArc() && !network_[k]->HasPath()) {
      ReportDeadLock("\terr(5): on move, but path size = 0 -> initialize");
      InitializeNetwork();
      return;
    }
  }
}

// Resets all four networks even if only one was wrong, so that whole body and parts agree again on
// "oNeutral", the posture the constructor starts them from.
void Kinex::InitializeNetwork() {
  ConsoleOut() << "Kinex::InitializeNetwork ### error ###\n\tforce to initialize\n";
  for (auto* network : network_) {
    network->ClearCommands();
    network->ClearPath();
    network->SetPostureByName("oNeutral");
  }
}

void Kinex::PrintComBuf() {
  for (int k = 0; k < kNetworks; ++k) {
    Network& network = *network_[k];
    const NetworkState& state = network.State();
    char name[kKinexNameSize] = "";
    if (state.IsOnArc()) {
      if (network.GetMotionName(state.ArcNumber(), name)) {
        ConsoleOut() << "\t" << k << ": move " << name << "(arc) \n";
      } else {
        ConsoleOut() << "Kinex::PrintComBuf() no name for arc(" << state.ArcNumber() << ")\n";
      }
    } else if (state.IsAtNode()) {
      if (network.GetPostureName(state.NodeNumber(), name)) {
        ConsoleOut() << "\t" << k << ": stop " << name << "(node) \n";
      } else {
        ConsoleOut() << "Kinex::PrintComBuf() no name for node(" << state.NodeNumber() << ")\n";
      }
    } else {
      // Neither on an arc nor at a node: only the index is printed, and the command buffer still
      // follows.
      ConsoleOut() << "\t" << k << ": \n";
    }
    network.PrintCommandBuffer(ConsoleOut());
  }
}

void Kinex::PrintStartFailure(const StartPlan& plan) {
  for (int k = 0; k < kNetworks; ++k) {
    if (plan.start[k].Kind() == 0) continue;
    char name[kKinexNameSize] = "";
    network_[k]->GetPostureName(plan.start[k].NodeNumber(), name);
    ConsoleOut() << "\t" << k << ": src  = " << name << "\n";
  }
  const int g = plan.network;
  // -1 is the plan's default and means no network was set; used as an index below, it would reach
  // outside the arrays.
  if (g < 0) return;
  for (int i = 0; i < plan.rowCount; ++i) {
    const int r = plan.rows[i];
    // The plan stores row numbers, and the network selects the column: with rows 3 and 5 and
    // network 2, this prints basePos_[3][2] and basePos_[5][2].
    ConsoleOut() << "\t" << g << ": base = " << basePos_[r][g] << "[" << r << "]\n";
  }
  char target[kKinexNameSize] = "";
  if (plan.target.IsAtNode()) {
    network_[g]->GetPostureName(plan.target.NodeNumber(), target);
    ConsoleOut() << "\t" << g << ": dest = " << target << "(node)\n";
  } else if (plan.target.IsOnArc()) {
    network_[g]->GetMotionName(plan.target.ArcNumber(), target);
    ConsoleOut() << "\t" << g << ": dest = " << target << "(arc)\n";
  }
}

void Kinex::PrintDataBaseSize() {
  for (int k = 0; k < kNetworks; ++k) {
    ConsoleOut() << "\t" << k << ": \n\tposture = " << network_[k]->PostureCount()
                 << "\n\tmotion  = " << network_[k]->MotionCount() << "\n";
  }
}

void Kinex::PrintNetType() {
  // 0 is also the initial value, so "allType" appears before anything has been dispatched.
  if (netType_ == 0) ConsoleOut() << "\tallType\n";
  if (netType_ == 1) ConsoleOut() << "\tpartType\n";
}
