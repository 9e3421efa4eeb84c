// What became of each Move request of the scripted client, and why. The kernel hands every console
// line of the run to it as the line is written: the client's FinishCommand lines say which command
// ended and whether it completed; Kinex's own diagnostics say why a command could not be done, and
// the client's scenario says which stops and emergency stops it asked for. The wire records carry
// no reason, so the reason is told here, on the host's side:
//
//   no posture or motion NAME in the legs network     Kinex: "... no entry for NAME"       fails
//   no network takes mask 0x00000112                   the mask is none of the four         fails
//   no path from oStanding to NAME in the legs network  Kinex: "path search error"        fails
//     (... (GAITRA died at T ms))                       an object died before: not a failure
//   emergency stop at T ms (FILE:LINE)                 an estop the scenario sent after it
//   stopped at T ms (FILE:LINE)                        a stop (or an interrupting move) after it
//   NAME died at T ms                                  an object died while it was pending
//   Kinex gave no reason                               none of these
//
// A command whose FinishCommand never came is "not ended when the run ended"; when the client said
// it could not play its scenario ("kinex_client: ..."), or it or Kinex died, no answer is awaited.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"

namespace host::client {

class MoveOutcomes {
 public:
  // Follows the client that plays `events` (read from `source`). Without a call, nothing is told.
  void Watch(const std::vector<scenario::Event>& events, const std::string& source);
  // Follows the program when it is the scripted client: its scenario is its first argument, else
  // the boot description's. A scenario it cannot read is the client's own failure to tell.
  void WatchProgram(const std::string& executable, const std::vector<std::string>& arguments,
                    const std::string& bootScenario);
  bool Watching() const { return watching_; }
  // A line of the console of the object whose program is `executable`, at virtual time `us`.
  void OnConsoleLine(const std::string& executable, const std::string& line, uint64_t us);
  // The object `name`, of the program `executable`, died at virtual time `us`. Once the client or
  // Kinex is gone no move is answered any more: the run waits for none.
  void OnDeath(const std::string& name, const std::string& executable, uint64_t us);
  // Whether the scenario has played whole at virtual time `us`: its last event is due and every
  // move it sent has ended.
  bool Played(uint64_t us) const;
  // One line per command, by body part (whole body, head, legs, tail, other masks) and in the order
  // the scenario sent them: "moves: legs: id 7 oStandng (a.scn:3 at 100 ms): complete at 5000 ms"
  // or "...: incomplete at 100 ms: REASON". Then, when the run ended at `endUs` before events of
  // the scenario were due: "not played: 3 events after the run's end at 5000 ms, first a.scn:12 at
  // 8000 ms".
  std::vector<std::string> Lines(uint64_t endUs) const;
  // The commands whose failure fails the run, for the summary: "moves failed: legs id 7 oStandng
  // (REASON), ..."; empty when there are none.
  std::string Failures() const;

 private:
  struct Command {
    size_t event = 0;  // index of the move event in the scenario's order
    int64_t atMs = 0;
    int line = 0;
    int32_t id = -1;
    int32_t mask = 0;
    std::string name;
    bool ended = false;
    bool complete = false;
    uint64_t endUs = 0;
    std::string reason;
    bool fails = false;
  };
  struct Stop {
    size_t event = 0;
    int64_t atMs = 0;
    int line = 0;
    int network = 0;  // -1: an emergency stop, which reaches every network
  };
  struct Diagnostic {
    bool noEntry = false;  // else: no path
    std::string name;      // no entry: the name Kinex did not find; no path: where it rests
    int network = -1;      // no path: the network
  };
  struct Death {
    std::string name;
    uint64_t us = 0;
  };

  void OnKinexLine(const std::string& line);
  void OnFinish(const std::string& line, uint64_t us);
  void Explain(Command* c, uint64_t us);
  bool TakeDiagnostic(const Command& c, Command* out);
  std::string At(int64_t ms, int line) const;
  const Death* DiedBefore(uint64_t us) const;  // the first object that died by `us`, if any

  bool watching_ = false;
  std::string source_;
  std::vector<Command> commands_;
  std::vector<scenario::Event> events_;
  std::vector<Stop> stops_;
  std::deque<Diagnostic> diagnostics_;
  std::vector<Death> deaths_;
  bool inPathError_ = false;
  std::string unanswered_;  // why no move is answered any more; empty while they are
};

}  // namespace host::client
