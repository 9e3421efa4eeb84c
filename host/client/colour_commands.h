// Colour detection commands to Chromix as an outside client sends them, and the CdtResults records
// it answers with. The scripted client's `colour` events and the colour test client's arguments
// both go out through here:
//   colour command=set channel=0 row=0xC8B45A46
// command is set, reset, learn, count, measure or a 32-bit number (sent as it is); channel a 32-bit
// number (Chromix takes it as unsigned and answers 3 for one not below 8); row, which set and learn
// need, fills all 32 rows of the table (bits 31-24 upper and 23-16 lower limit of colour band 1,
// 15-8 upper and 7-0 lower limit of colour band 2; learn reads row 0 as its seed).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"
#include "objects/chromix/cdt_records.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"

namespace host::client {

// A command for `channel` with every table row `row`; the reply goes to `requester`, the client's
// observer of "Chromix.Control.CdtResults.S".
CdtCntrl ColourCommand(const OServiceEntry& requester, int32_t command, int32_t channel,
                       uint32_t row);

// What the scenario reader cannot check of a `colour` event: set and learn need a row. Empty when
// it fits, else the reason.
std::string CheckColourEvent(const scenario::Event& event);

// The command of a `colour` event. Returns false with error set to the reason when the event is
// malformed (the reader and CheckColourEvent refuse such an event already; this guards events
// built elsewhere).
bool BuildColourCommand(const scenario::Event& event, const OServiceEntry& requester,
                        CdtCntrl* command, std::string* error);

// Commands wait here until Chromix's command observer is ready and go out one to a notification:
// Chromix executes only the first command of a notification.
class ColourCommandQueue {
 public:
  void Push(const CdtCntrl& command) { pending_.push_back(command); }
  // Sends the first waiting command when an observer of `subject` is ready.
  void Flush(OSubject& subject);

 private:
  std::deque<CdtCntrl> pending_;
};

// The records of one notification on an observer of CdtResults; an item shorter than the record is
// left out with the console line `label` "short record".
std::vector<CdtResults> ReceiveCdtResults(OObserver& observer, void* message,
                                          const std::string& label = "");

// A command reply as the clients print it: "command=<c> status=<s>".
std::string ReplyText(const CdtResults& reply);

}  // namespace host::client
