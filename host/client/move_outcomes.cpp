/*
 * Works out how each move command of a scenario ended, and why, from the console lines and deaths
 * seen during a run. Watch turns the events into expected commands and possible stops, and until
 * it has run the other inputs are ignored. Kinex's error lines are kept as diagnostics; a later
 * FinishCommand line of the client ends one command and, if it is incomplete, uses a diagnostic, a
 * stop or a death as its reason. Calls therefore have to come in the order things happened.
 * Played, Lines and Failures only read the result.
 */
#include "host/client/move_outcomes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "objects/kinex/kinex_message.h"

namespace host::client {
namespace {

// How many failed commands the summary names; the rest are counted.
constexpr size_t kFailuresNamed = 3;

// Besides making text for people, this is compared with the type word of a FinishCommand line in
// OnFinish, so prefix, case and the eight digits must match what the client prints.
std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

// NetworkOfMask gives the index into the names, and a negative result means that no network takes
// the mask.
std::string PartName(int32_t mask) {
  static const char* const kParts[] = {"whole body", "head", "legs", "tail"};
  const int n = NetworkOfMask(mask);
  return n >= 0 ? kParts[n] : "mask " + Hex(mask);
}

// Accepts the type by name or as a word, and gives 0 when the text is neither.
int32_t TypeOf(const scenario::Event& event) {
  static const std::map<std::string, int32_t> kTypes = {
      {"interrupt", MoveInterrupt},
      {"after", MoveAfter},
      {"startpos-interrupt", MoveStartPosInterrupt},
      {"startpos", MoveStartPos},
      {"stop", MoveStop},
      {"estop", MoveEStop},
  };
  auto it = kTypes.find(event.Arg("type"));
  int32_t word = 0;
  if (it != kTypes.end()) return it->second;
  return scenario::ReadWord(event.Arg("type"), &word) ? word : 0;
}

// An unreadable value counts as absent. The fallback is returned explicitly, so nothing depends on
// what a failed read left in `word`.
int32_t WordOr(const scenario::Event& event, const std::string& key, int32_t otherwise) {
  int32_t word = otherwise;
  if (event.Has(key) && !scenario::ReadWord(event.Arg(key), &word)) return otherwise;
  return word;
}

// The value of "key=value" among the words of a console line; empty when absent.
std::string Field(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    // The "=" is part of the comparison, so "id" does not match "idle=3". A value ends at the
    // first space.
    if (word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
  }
  return "";
}

// Without a slash, rfind gives npos and adding 1 wraps to 0, so a bare name comes back whole.
std::string ProgramOf(const std::string& executable) {
  return executable.substr(executable.rfind('/') + 1);
}

// An emergency stop carries -1 and reaches every network. Network 0 is the whole body, so a stop
// there reaches each part, and a stop of any part reaches a whole-body move. Otherwise the two
// must be equal: a head stop (1) leaves a legs move (2) alone.
bool Reaches(int stopNetwork, int network) {
  return stopNetwork < 0 || stopNetwork == 0 || network == 0 || stopNetwork == network;
}

}  // namespace

void MoveOutcomes::Watch(const std::vector<scenario::Event>& events, const std::string& source) {
  watching_ = true;
  source_ = source;
  events_ = events;
  for (size_t i = 0; i < events.size(); ++i) {
    const scenario::Event& e = events[i];
    if (e.verb != "move") continue;
    const int32_t type = TypeOf(e);
    const int32_t mask = WordOr(e, "mask", 0);
    const bool interrupts = type == MoveInterrupt || type == MoveStartPosInterrupt;
    if (type == MoveEStop) stops_.push_back({i, e.atMs, e.line, -1});
    // An interrupting move is entered twice, as a stop that can cut off earlier moves and, below,
    // as a command that ends itself.
    if (type == MoveStop || interrupts) stops_.push_back({i, e.atMs, e.line, NetworkOfMask(mask)});
    const bool moves = interrupts || type == MoveAfter || type == MoveStartPos;
    // A stop with a mask no network takes comes back refused, like a move.
    if (!moves && !(type == MoveStop && NetworkOfMask(mask) < 0)) continue;
    // Decimal, as the client reads it: count=08 sends eight commands.
    int64_t count = 1;
    if (e.Has("count") && !scenario::ReadWhole(e.Arg("count"), &count)) count = 1;
    int32_t id = WordOr(e, "id", -1);
    // One entry for each message sent, with ids counting up: id=7 count=3 expects 7, 8 and 9. A
    // count of 0 or less expects none.
    for (int64_t k = 0; k < count; ++k) {
      Command c;
      c.event = i;
      c.atMs = e.atMs;
      c.line = e.line;
      c.id = id;
      c.mask = mask;
      // OnFinish compares this name for equality with the printed one, so it is cut to the length
      // of a Kinex name.
      c.name = e.Arg("name").substr(0, kKinexNameLength);
      commands_.push_back(c);
      // Added as unsigned because signed overflow is undefined.
      id = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    }
  }
}

void MoveOutcomes::WatchProgram(const std::string& executable,
                                const std::vector<std::string>& arguments,
                                const std::string& bootScenario) {
  // Only the client plays the scenario. Its first argument goes before the boot description's
  // path, the same choice the client makes. A scenario that cannot be parsed leaves this object
  // not watching.
  if (ProgramOf(executable) != "kinex_client") return;
  const std::string path = arguments.empty() ? bootScenario : arguments[0];
  if (path.empty()) return;
  const scenario::ParseResult parsed = scenario::ParseFile(path);
  // The boot description's path joins its folder and the line's ("config/boot/../scenarios/a.scn").
  if (parsed.ok()) Watch(parsed.events, std::filesystem::path(path).lexically_normal().string());
}

// A line counts only from the program that prints it. Kinex's explanation must arrive before the
// client's FinishCommand, because OnFinish settles the reason at once and does not return to it.
void MoveOutcomes::OnConsoleLine(const std::string& executable, const std::string& line,
                                 uint64_t us) {
  if (!watching_) return;
  const std::string program = ProgramOf(executable);
  if (program == "kinex") OnKinexLine(line);
  if (program != "kinex_client") return;
  if (line.rfind("FinishCommand ", 0) == 0) OnFinish(line, us);
  // How the client says it cannot play (a line of its scenario it refused, or could not run).
  if (line.rfind("kinex_client: ", 0) == 0 && unanswered_.empty()) {
    unanswered_ = "the client could not play its scenario";
  }
}

// Each death is kept as a possible reason for an incomplete move, but only that of the client or
// of Kinex means no further answers will come. The first such cause stays.
void MoveOutcomes::OnDeath(const std::string& name, const std::string& executable, uint64_t us) {
  if (!watching_) return;
  deaths_.push_back({name, us});
  const std::string program = ProgramOf(executable);
  if (unanswered_.empty() && (program == "kinex_client" || program == "kinex")) {
    unanswered_ = name + " died at " + std::to_string(us / 1000) + " ms";
  }
}

// Kinex's words: "Kinex::NotifyMoveAfter no entry for NAME" (or NotifyMoveStartPos), and the lines
// "Kinex::ProcessToFailToSearch ### error ###", "\tpath search error", ..., "\tnetworkID = N".
void MoveOutcomes::OnKinexLine(const std::string& line) {
  const std::string noEntry = " no entry for ";
  const size_t entry = line.find(noEntry);
  if (line.rfind("Kinex::NotifyMove", 0) == 0 && entry != std::string::npos) {
    diagnostics_.push_back({true, line.substr(entry + noEntry.size()), -1});
    return;
  }
  // The path error is spread over several lines, so the flag remembers it until the networkID
  // line, which creates the diagnostic and clears the flag.
  if (line.rfind("Kinex::ProcessToFailToSearch", 0) == 0) inPathError_ = true;
  const std::string network = "\tnetworkID = ";
  if (inPathError_ && line.rfind(network, 0) == 0) {
    inPathError_ = false;
    diagnostics_.push_back({false, "", std::atoi(line.c_str() + network.size())});
    return;
  }
  // Then "\tK: src  = POSTURE" for each network K: where the failed network rests.
  const std::string src = ": src  = ";
  const size_t at = line.find(src);
  // Fills in the newest diagnostic only, and only if it is a path error of this network. For "\t2:
  // src  = oStanding", atoi starts after the tab and stops at the colon, giving 2.
  if (!diagnostics_.empty() && !diagnostics_.back().noEntry && line.rfind('\t', 0) == 0 &&
      at != std::string::npos && std::atoi(line.c_str() + 1) == diagnostics_.back().network) {
    diagnostics_.back().name = line.substr(at + src.size());
  }
}

void MoveOutcomes::OnFinish(const std::string& line, uint64_t us) {
  std::istringstream words(line);
  std::string label, type;
  words >> label >> type;
  const std::string id = Field(line, "id");
  const std::string name = Field(line, "name");
  // Id and name may repeat within a scenario, so the first command not yet ended takes the line
  // and repeated ones end in scenario order. A line that matches none changes nothing.
  for (Command& c : commands_) {
    if (c.ended || std::to_string(c.id) != id || c.name != name) continue;
    c.ended = true;
    c.endUs = us;
    c.complete = type == Hex(FinishCommandComplete);
    if (!c.complete) Explain(&c, us);
    return;
  }
}

// `c` and `out` may be the same object, as they are in Explain, because only the reason is
// written. A missing entry is matched by name, a missing path by network, oldest first.
bool MoveOutcomes::TakeDiagnostic(const Command& c, Command* out) {
  const int network = NetworkOfMask(c.mask);
  for (auto it = diagnostics_.begin(); it != diagnostics_.end(); ++it) {
    if (it->noEntry && it->name == c.name) {
      out->reason = "no posture or motion " + c.name + " in the " + PartName(c.mask) + " network";
    } else if (!it->noEntry && it->network == network) {
      const std::string from = it->name.empty() ? "" : " from " + it->name;
      out->reason = "no path" + from + " to " + c.name + " in the " + PartName(c.mask) + " network";
    } else {
      continue;
    }
    // A diagnostic explains one command only; left in place, it would also be given to the next
    // failure on that network. The iterator is invalid from here on, hence the immediate return.
    diagnostics_.erase(it);
    return true;
  }
  return false;
}

// Tries the causes from the most certain to the least: a mask no network takes, Kinex's own words,
// a stop, a death. `fails` stays true only where the move itself is at fault, and that flag alone
// decides what Failures reports.
void MoveOutcomes::Explain(Command* c, uint64_t us) {
  const int network = NetworkOfMask(c->mask);
  c->fails = true;
  if (network < 0) {
    c->reason = "no network takes mask " + Hex(c->mask);
    return;
  }
  if (TakeDiagnostic(*c, c)) {
    // A part whose engine died has lost its motions: no path is the death's doing, not the move's.
    if (const Death* d = DiedBefore(us); d != nullptr && c->reason.rfind("no path", 0) == 0) {
      // Only a missing path is excused by a death; a posture or motion that does not exist remains
      // a failure.
      c->fails = false;
      c->reason += " (" + d->name + " died at " + std::to_string(d->us / 1000) + " ms)";
    }
    return;
  }
  c->fails = false;
  for (const Stop& s : stops_) {
    // A stop counts only if it comes later in the scenario than the command, which also keeps an
    // interrupting move from explaining itself, and if its time had come when the command ended.
    // Milliseconds are scaled to compare with `us`.
    if (s.event <= c->event || static_cast<uint64_t>(s.atMs) * 1000 > us) continue;
    if (!Reaches(s.network, network)) continue;
    c->reason = (s.network < 0 ? "emergency stop at " : "stopped at ") + At(s.atMs, s.line);
    return;
  }
  for (const Death& d : deaths_) {
    // A death before the command's own time is passed over, so that the reason given is one that
    // happened while the command was under way.
    if (d.us < static_cast<uint64_t>(c->atMs) * 1000) continue;
    c->reason = d.name + " died at " + std::to_string(d.us / 1000) + " ms";
    return;
  }
  c->reason = "Kinex gave no reason";
}

// The pointer goes into `deaths_`, so it must not be kept across a later OnDeath, which may move
// the elements.
const MoveOutcomes::Death* MoveOutcomes::DiedBefore(uint64_t us) const {
  for (const Death& d : deaths_) {
    if (d.us <= us) return &d;
  }
  return nullptr;
}

std::string MoveOutcomes::At(int64_t ms, int line) const {
  return std::to_string(ms) + " ms (" + source_ + ":" + std::to_string(line) + ")";
}

bool MoveOutcomes::Played(uint64_t us) const {
  // Even with all commands ended, later events such as a stop may still be due, so the last
  // event's time must have passed.
  if (!events_.empty() && static_cast<uint64_t>(events_.back().atMs) * 1000 > us) return false;
  // Once answers can no longer come, waiting for the open commands would never end.
  if (!unanswered_.empty()) return true;
  return std::all_of(commands_.begin(), commands_.end(), [](const Command& c) { return c.ended; });
}

std::vector<std::string> MoveOutcomes::Lines(uint64_t endUs) const {
  std::vector<std::string> lines;
  std::vector<int32_t> parts = {WholeBodyMask, HeadMask, LegsMask, TailMask};
  for (const Command& c : commands_) {
    // Masks without a network each get a group of their own after the four known parts, added once
    // however many commands use them.
    if (NetworkOfMask(c.mask) < 0 && std::find(parts.begin(), parts.end(), c.mask) == parts.end()) {
      parts.push_back(c.mask);
    }
  }
  for (int32_t part : parts) {
    for (const Command& c : commands_) {
      if (c.mask != part) continue;
      std::string line = "moves: " + PartName(c.mask) + ": id " + std::to_string(c.id) + " " +
                         c.name + " (" + source_ + ":" + std::to_string(c.line) + " at " +
                         std::to_string(c.atMs) + " ms): ";
      // A command due exactly at the end of the run counts as sent; only a later one is reported
      // as not sent.
      if (!c.ended && static_cast<uint64_t>(c.atMs) * 1000 > endUs) {
        line += "not sent: the run ended first";
      } else if (!c.ended) {
        line += unanswered_.empty() ? "not ended when the run ended" : "no answer: " + unanswered_;
      } else {
        line += std::string(c.complete ? "complete" : "incomplete") + " at " +
                std::to_string(c.endUs / 1000) + " ms";
        if (!c.complete) line += ": " + c.reason;
      }
      lines.push_back(line);
    }
  }
  // Events come in the order of their times: the ones not played are the last.
  const auto late = std::find_if(events_.begin(), events_.end(), [endUs](const auto& e) {
    return static_cast<uint64_t>(e.atMs) * 1000 > endUs;
  });
  if (late != events_.end()) {
    const size_t count = static_cast<size_t>(events_.end() - late);
    lines.push_back("not played: " + std::to_string(count) + (count == 1 ? " event" : " events") +
                    " after the run's end at " + std::to_string(endUs / 1000) + " ms, first " +
                    source_ + ":" + std::to_string(late->line) + " at " +
                    std::to_string(late->atMs) + " ms");
  }
  return lines;
}

std::string MoveOutcomes::Failures() const {
  std::string text;
  size_t failed = 0;
  for (const Command& c : commands_) {
    if (!c.fails) continue;
    // Counts before comparing, so failures beyond the named ones still enter the total: with five,
    // three are named and " and 2 more" follows. The text stays empty when no move failed.
    if (++failed > kFailuresNamed) continue;
    text += (text.empty() ? "moves failed: " : ", ") + PartName(c.mask) + " id " +
            std::to_string(c.id) + " " + c.name + " (" + c.reason + ")";
  }
  if (failed > kFailuresNamed) {
    text += " and " + std::to_string(failed - kFailuresNamed) + " more";
  }
  return text;
}

}  // namespace host::client
