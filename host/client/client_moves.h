// The Move requests a scenario asks the client to send, built from its "move" events.
#pragma once

#include <string>
#include <vector>

#include "host/scenario/scenario.h"
#include "objects/kinex/kinex_message.h"

namespace host::client {

// What the reader cannot know of a move: the robot model `design` has the body part its mask
// commands (the QBX-120 has no tail), and its block fits its motion (command_blocks.h). Empty when
// it fits, else the reason; a design that is no model is the robot's to refuse.
std::string CheckMove(const scenario::Event& event, const std::string& design);

// Builds the messages of one "move" event:
//   move type=after mask=0x111 name=oSitting id=7 [count=N] [block=w0,w1,... | named block keys]
// type is interrupt, after, startpos-interrupt, startpos, stop, estop or a number (sent as it is);
// count N sends N requests with ids id, id+1, ...; block (or the named keys of command_blocks.h)
// sets the first words of customBlock.
// Returns false with error set to the reason when the event is malformed (the scenario reader
// refuses such an event already; this guards events built elsewhere).
bool BuildMoves(const scenario::Event& event, std::vector<KinexMessage>* moves, std::string* error);

}  // namespace host::client
