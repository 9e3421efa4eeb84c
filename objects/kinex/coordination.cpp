// Whole-body and part coordination: a new command may start only where the other kind of network
// left the body. Base-posture rows link a whole-body posture to the matching part postures; when
// control passes between W and the parts, interpolate commands first bring the networks to a row.
#include <algorithm>

#include "objects/kinex/kinex.h"

namespace {

// Equal pairs are not better, so BestRow keeps the earlier row. (2, 3) beats (2, 5), and (2, 9)
// beats (3, 0).
bool IsBetter(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  return a1 < b1 || (a1 == b1 && a2 < b2);
}

struct RowLengths {
  int32_t first;   // the length that decides, -1 when the row cannot serve
  int32_t second;  // the length that breaks a tie, -1 when the row cannot serve
};

// The first of `rows` base-posture rows whose lengths are least, the first length deciding and the
// second breaking a tie; rows that cannot serve are passed over; -1 when none can.
template <class Lengths>
int BestRow(int rows, Lengths lengthsOf) {
  int best = -1;
  RowLengths least{0, 0};
  for (int j = 0; j < rows; ++j) {
    const RowLengths l = lengthsOf(j);
    if (l.first < 0 || l.second < 0) continue;
    // The first usable row is taken outright, because least still holds its starting zeros, which
    // no usable length could beat.
    if (best < 0 || IsBetter(l.first, l.second, least.first, least.second)) {
      best = j;
      least = l;
    }
  }
  return best;
}

}  // namespace

// Length of the shortest path between two postures of a network, or -1 when there is none. A node
// that is not valid (an unresolved base posture, or no current posture) has no path.
int32_t Kinex::PathLength(int network, const NodeID& from, const NodeID& to) {
  if (!from.IsValid() || !to.IsValid()) return -1;
  ArcPath path;
  if (!network_[network]->SearchPath(from, to, path)) return -1;
  return path.length;
}

// A command with neither a posture nor a motion target gives -1, the same answer as an unreachable
// one. A caller that accepts such commands must test for them first, as CheckWholeAfterWhole does.
int32_t Kinex::PathLengthToTarget(int network, const NodeID& from, const MotionCommand& command) {
  if (!from.IsValid()) return -1;
  if (command.target == MotionCommand::kPosture) {
    return PathLength(network, from, command.node);
  }
  if (command.target == MotionCommand::kMotion) {
    ArcPath path;
    if (!network_[network]->SearchPathToMotion(from, command.arc, path)) return -1;
    return path.length;
  }
  return -1;
}

bool Kinex::CheckStart(int k, StartPlan& plan) {
  plan.network = k;
  // States and target are recorded before any check runs, because FailStart hands the plan to
  // PrintStartFailure.
  for (int i = 0; i < kNetworks; ++i) plan.start[i] = network_[i]->State();
  MotionCommand front;
  network_[k]->FrontCommand(front);
  if (front.target == MotionCommand::kPosture) {
    plan.target.SetNode(front.node);
  } else if (front.target == MotionCommand::kMotion) {
    plan.target.SetArc(front.arc);
  }
  if (netType_ == 0) return k == kWhole ? CheckWholeAfterWhole(plan) : CheckPartAfterWhole(k, plan);
  if (netType_ == 1) return k == kWhole ? CheckWholeAfterParts(plan) : CheckPartAfterParts(k, plan);
  return false;
}

// Relies on a CheckStart that returned true with the same netType_: each commit acts only on the
// row count its own check sets, 1 or 2. served ends as the last network given an interpolate or
// restored command, or stays k when there was none.
void Kinex::CommitStart(int k, StartPlan& plan, int& served) {
  served = k;
  if (netType_ == 0) {
    if (k != kWhole) CommitPartAfterWhole(plan, served);
  } else if (netType_ == 1) {
    if (k == kWhole) {
      CommitWholeAfterParts(plan, served);
    } else {
      CommitPartAfterParts(plan, served);
    }
  }
}

bool Kinex::FailStart(int k, const MotionCommand& command, const StartPlan& plan) {
  ProcessToFailToSearch(k, command);
  PrintStartFailure(plan);
  return false;
}

bool Kinex::CheckWholeAfterWhole(StartPlan& plan) {
  MotionCommand front;
  network_[kWhole]->FrontCommand(front);
  if (front.target == MotionCommand::kNoTarget) return true;
  NodeID current;
  HasCurrentPosture(kWhole, current);
  if (PathLengthToTarget(kWhole, current, front) >= 0) return true;
  return FailStart(kWhole, front, plan);
}

bool Kinex::CheckWholeAfterParts(StartPlan& plan) {
  for (int part : kParts) {
    // A part still under way only postpones the start: false is returned without FailStart, so the
    // command is not treated as failed.
    if (network_[part]->HasPath()) return false;
  }
  MotionCommand front;
  network_[kWhole]->FrontCommand(front);
  // A row serves when every part can reach its posture and W the command's target from it; the
  // parts' longest way there decides.
  const int best = BestRow(basePosCount_, [&](int j) {
    int32_t partsLen = 0;
    for (int part : kParts) {
      NodeID current;
      HasCurrentPosture(part, current);
      const int32_t length = PathLength(part, current, basePosNode_[j][part]);
      if (length < 0) return RowLengths{-1, -1};
      // The longest way counts, not the sum: parts 2, 5 and 1 steps away give 5.
      partsLen = std::max(partsLen, length);
    }
    return RowLengths{partsLen, PathLengthToTarget(kWhole, basePosNode_[j][kWhole], front)};
  });
  if (best < 0) return FailStart(kWhole, front, plan);
  plan.rowCount = 1;
  plan.rows[0] = best;
  return true;
}

void Kinex::CommitWholeAfterParts(const StartPlan& plan, int& served) {
  if (plan.rowCount != 1) return;
  const int r = plan.rows[0];
  for (int part : kParts) {
    NodeID current;
    // A part already at the row gets no command; when all of them are there, served stays kWhole.
    if (HasCurrentPosture(part, current) && current == basePosNode_[r][part]) continue;
    network_[part]->AddFrontPostureCommand(basePosNode_[r][part], MotionCommand::kInterpolate,
                                           NextSequenceID(), -1);
    served = part;
  }
}

bool Kinex::CheckPartAfterWhole(int k, StartPlan& plan) {
  MotionCommand front;
  network_[k]->FrontCommand(front);
  NodeID whole;
  HasCurrentPosture(kWhole, whole);
  // The part's way from the row to its target decides, and W's way to the row only breaks a tie:
  // (3, 9) wins over (4, 0).
  const int best = BestRow(basePosCount_, [&](int j) {
    return RowLengths{PathLengthToTarget(k, basePosNode_[j][k], front),
                      PathLength(kWhole, whole, basePosNode_[j][kWhole])};
  });
  if (best < 0) return FailStart(k, front, plan);
  plan.rowCount = 1;
  plan.rows[0] = best;
  return true;
}

void Kinex::CommitPartAfterWhole(const StartPlan& plan, int& served) {
  if (plan.rowCount != 1) return;
  const int r = plan.rows[0];
  NodeID whole;
  if (HasCurrentPosture(kWhole, whole) && whole == basePosNode_[r][kWhole]) return;
  // W's command and the dummies share one id, so RemoveDummyCommands(s) can later take out this
  // set. The dummies go to the front, ahead of the part command being started.
  const SequenceID s = NextSequenceID();
  network_[kWhole]->AddFrontPostureCommand(basePosNode_[r][kWhole], MotionCommand::kInterpolate, s,
                                           -1);
  AddFrontDummyCommands(kWhole, s);
  served = kWhole;
}

bool Kinex::CheckPartAfterParts(int k, StartPlan& plan) {
  MotionCommand front;
  network_[k]->FrontCommand(front);
  NodeID current;
  HasCurrentPosture(k, current);
  if (PathLengthToTarget(k, current, front) >= 0) return true;

  // The part cannot get there in its own graph: it must pass through the whole body.
  AddDummyCommands(k, front.id_);
  // The dummies just queued remain even when this returns false. On the next try AddDummyCommands
  // finds their id and adds no second set.
  for (int part : kParts) {
    if (network_[part]->HasPath()) return false;
  }
  int32_t partsLen[kBaseRows];
  int32_t targetLen[kBaseRows];
  for (int j = 0; j < basePosCount_; ++j) {
    partsLen[j] = 0;
    for (int part : kParts) {
      NodeID at;
      HasCurrentPosture(part, at);
      const int32_t length = PathLength(part, at, basePosNode_[j][part]);
      // Once -1, the entry must stay -1: a plain maximum of -1 and a later part's 4 would give 4
      // and hide the part that cannot reach the row.
      partsLen[j] = (partsLen[j] < 0 || length < 0) ? -1 : std::max(partsLen[j], length);
    }
    targetLen[j] = PathLengthToTarget(k, basePosNode_[j][k], front);
  }
  int bestL = -1;
  int bestM = -1;
  int32_t best[3] = {};
  // Tries each pair of rows: the parts gather at row l, W travels from l to m, and part k goes on
  // from m to its target. l and m may be the same row.
  for (int l = 0; l < basePosCount_; ++l) {
    if (partsLen[l] < 0) continue;
    for (int m = 0; m < basePosCount_; ++m) {
      if (targetLen[m] < 0) continue;
      const int32_t wholeLen = PathLength(kWhole, basePosNode_[l][kWhole], basePosNode_[m][kWhole]);
      if (wholeLen < 0) continue;
      const int32_t lengths[3] = {targetLen[m], partsLen[l], wholeLen};
      // The target length decides, then the parts' way, then W's: {2, 7, 4} beats {3, 0, 0}. The
      // comparison is strict, so the earliest of equal pairs is kept.
      if (bestL < 0 || std::lexicographical_compare(lengths, lengths + 3, best, best + 3)) {
        bestL = l;
        bestM = m;
        std::copy(lengths, lengths + 3, best);
      }
    }
  }
  if (bestL < 0) return FailStart(k, front, plan);
  plan.rowCount = 2;
  plan.rows[0] = bestL;
  plan.rows[1] = bestM;
  return true;
}

void Kinex::CommitPartAfterParts(const StartPlan& plan, int& served) {
  if (plan.rowCount != 2) return;
  const int l = plan.rows[0];
  const int m = plan.rows[1];
  // A part on an arc has its front command taken off here and put back last, so that it stays
  // ahead of everything inserted. With X in progress and C waiting, the queue becomes X,
  // interpolate to row l, dummy, C.
  MotionCommand kept[kNetworks];
  bool keptAny[kNetworks] = {};
  for (int part : kParts) {
    if (!network_[part]->IsOnArc()) continue;
    keptAny[part] = network_[part]->FrontCommand(kept[part]) != 0;
    network_[part]->PopCommand();
  }
  const SequenceID s = NextSequenceID();
  network_[kWhole]->AddFrontPostureCommand(basePosNode_[m][kWhole], MotionCommand::kInterpolate, s,
                                           -1);
  // The dummies must go in before the parts' interpolate commands: each insertion is at the front,
  // so the reverse order would put a dummy ahead of the move to row l.
  AddFrontDummyCommands(kWhole, s);
  served = kWhole;
  for (int part : kParts) {
    NodeID current;
    if (HasCurrentPosture(part, current) && current == basePosNode_[l][part]) continue;
    network_[part]->AddFrontPostureCommand(basePosNode_[l][part], MotionCommand::kInterpolate,
                                           NextSequenceID(), -1);
    served = part;
  }
  for (int part : kParts) {
    if (!keptAny[part]) continue;
    network_[part]->PushFrontCommand(kept[part]);
    served = part;
  }
}

// Appends a dummy to the parts other than n, behind what they already hold. An id found in any
// network means the set exists, which makes repeated calls for one waiting command harmless.
void Kinex::AddDummyCommands(int n, SequenceID s) {
  for (int k = 0; k < kNetworks; ++k) {
    if (network_[k]->HasDummy(s)) return;
  }
  for (int part : kParts) {
    if (part != n) network_[part]->AddCommand(MotionCommand::kDummy, s);
  }
}

void Kinex::AddFrontDummyCommands(int n, SequenceID s) {
  if (n != kWhole) return;
  for (int part : kParts) network_[part]->AddFrontCommand(MotionCommand::kDummy, s);
}

// Only the parts are searched, since W is never given a dummy by the two functions above. True
// means that the id was usable, not that a dummy was found.
bool Kinex::RemoveDummyCommands(SequenceID s) {
  if (s == kNoSequenceID) return false;
  for (int part : kParts) network_[part]->RemoveDummies(s);
  return true;
}

// Carries the posture of one kind of network over to the other through the rows, so that a later
// path search there starts from where the body stands. The first matching row wins; without a
// match nothing is changed.
void Kinex::SyncBasePostures(int n) {
  if (n == kWhole) {
    NodeID whole;
    if (!HasCurrentPosture(kWhole, whole)) return;
    for (int j = 0; j < basePosCount_; ++j) {
      if (!(basePosNode_[j][kWhole] == whole)) continue;
      for (int part : kParts) network_[part]->SetPosture(basePosNode_[j][part]);
      return;
    }
    return;
  }
  NodeID parts[kNetworks];
  for (int part : kParts) {
    // W can be placed only when every part has a current posture and all of them belong to the
    // same row; two parts at row 0 and one at row 1 leave W as it was, unless another row holds
    // that very mix.
    if (!HasCurrentPosture(part, parts[part])) return;
  }
  for (int j = 0; j < basePosCount_; ++j) {
    bool match = true;
    for (int part : kParts) match = match && basePosNode_[j][part] == parts[part];
    if (!match) continue;
    network_[kWhole]->SetPosture(basePosNode_[j][kWhole]);
    return;
  }
}
