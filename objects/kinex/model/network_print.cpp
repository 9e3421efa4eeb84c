// Network diagnostics on the console stream the caller passes.
#include "objects/kinex/model/network.h"

// Prints a posture's or motion's name followed by the suffix, or, when the number has no name,
// an error line in its place.
void Network::PrintName(uint32_t id, bool motion, const char* suffix, std::ostream& os) const {
  // The error text ends its own line, so whatever the caller prints next starts on a new one.
  ModelName name = {};
  int known = motion ? dataBase_.GetMotionName(id, name) : dataBase_.GetPostureName(id, name);
  if (known) {
    os << name << suffix;
    return;
  }
  os << "Network::PrintCommand error: " << (motion ? "no arc name(id = " : "no node name(id = ")
     << id << ")\n";
}

// Unlike MotionCommand::Print, which shows bare numbers, this looks names up in the data base.
// Retired motions still have theirs.
void Network::PrintCommand(const MotionCommand& command, std::ostream& os) const {
  os << "   \t";
  PrintSequenceID(os, command.id_);
  os << ' ';
  if (command.target == MotionCommand::kPosture) PrintName(command.node.id, false, "(node) ", os);
  if (command.target == MotionCommand::kMotion) PrintName(command.arc.id, true, "(arc) ", os);
  // Normal and repeat commands get no kind word.
  switch (command.kind) {
    case MotionCommand::kDummy: os << "dummy "; break;
    case MotionCommand::kEStop: os << "estop "; break;
    case MotionCommand::kInterpolate: os << "interpolate "; break;
    default: break;
  }
  if (command.stopAfter) os << "-> stop ";
  os << '\n';
}

void Network::PrintCommandBuffer(std::ostream& os) const {
  for (const MotionCommand& command : commandBuffer_.Commands()) PrintCommand(command, os);
}

// The suffix carries the newline, and PrintName's error line has its own, so one line appears
// either way. A state that is neither at a node nor on an arc prints nothing.
void Network::PrintState(std::ostream& os) const {
  if (state_.IsAtNode()) {
    os << '\t';
    PrintName(state_.NodeNumber(), false, "(node)\n", os);
  } else if (state_.IsOnArc()) {
    os << '\t';
    PrintName(state_.ArcNumber(), true, "(arc)\n", os);
  }
}

// The path and graph sections show numbers, while the command and state sections show names; the
// data base comes last.
void Network::Print(std::ostream& os) const {
  os << "\tgraph_ =\n";
  PrintGraph(os);
  os << "\tarcPath_ =\n";
  PrintPath(os);
  os << "\tcommandBuffer_ =\n";
  PrintCommandBuffer(os);
  os << "\tstate_ =\n";
  PrintState(os);
  os << "\tdataBase_ =\n";
  PrintDataBase(os);
}
