// What the engine driver sends and prints: StartMotion commands built from the scenario's "start"
// events, and one line per registration or result it receives.
#pragma once

#include <string>

#include "host/scenario/scenario.h"
#include "objects/kinex/kinex_message.h"

namespace host::testobjects::engine_driver {

// Builds the StartMotion command of one "start" event, addressed to the engine's Cntrl entry:
//   start type=start name=NToSit [from=oNeutral] [to=oSitting] [mask=0x111] [id=N]
// type is start, stop, estop or a number (sent as it is); mask defaults to the whole body; id is
// the command id (-1 when absent, as Kinex sends it). Returns false with error set when the event
// is malformed.
bool BuildCommand(const scenario::Event& event, const OServiceEntry& engine, KinexMessage* command,
                  std::string* error);

// "register 0x02020001 NToSit oNeutral->oSitting mask=0x00000111 from=-,-,- to=558505,0,0
// entry=engine": entry is "engine" when the record names the Cntrl entry of the object that sent
// it, else the entry it names as oid:selector in hex and decimal. A parameter left unspecified
// (0x80000000) prints as "-".
std::string DescribeRegistration(const KinexMessage& m, bool entryOfSender);

// "result 0x02030001 NToSit oNeutral->oSitting mask=0x00000111 id=-1 to=558505,0,0 frame=913":
// frame is word 0 of the custom block, the frame at which the motion's last frame plays.
std::string DescribeResult(const KinexMessage& m);

}  // namespace host::testobjects::engine_driver
