// What the kernel tells of the client's moves, on any console lines of Kinex, the client and
// others, in any order and at any times: it never fails, tells one line per move of the scenario
// (and at most one of events not played), and a summary of failed moves that says so.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/client/move_outcomes.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr const char* kScenario =
    "at 0ms move type=after mask=0x010 name=oWalking id=1 count=3\n"
    "at 0ms move type=after mask=0x112 name=oStay id=4\n"
    "at 5ms move type=stop mask=0x100 id=5\n"
    "at 6ms move type=interrupt mask=0x111 name=oSitting id=6\n"
    "at 9ms move type=estop mask=0x111\n"
    "at 20ms move type=startpos mask=0x001 name=oStay id=7\n"
    "at 40ms paw leg=0 state=up\n";
constexpr size_t kMoves = 6;
const char* const kPrograms[] = {"/bin/kinex", "/bin/kinex_client", "/bin/gaitra"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const host::scenario::ParseResult parsed = host::scenario::Parse(kScenario, "a.scn");
  if (!parsed.ok()) std::abort();
  host::client::MoveOutcomes outcomes;
  outcomes.Watch(parsed.events, "a.scn");
  qbxfuzz::FuzzInput in(data, size);
  uint64_t us = 0;
  while (!in.Done()) {
    const uint8_t head = in.Byte();
    us += head >> 3;
    std::string line;
    for (uint8_t c = in.Byte(); c != '\n' && !in.Done(); c = in.Byte())
      line += static_cast<char>(c);
    const char* program = kPrograms[(head & 7) % 3];
    if ((head & 7) == 7) {
      outcomes.OnDeath(line, program, us);
    } else {
      outcomes.OnConsoleLine(program, line, us);
    }
  }
  const std::vector<std::string> lines = outcomes.Lines(us);
  if (lines.size() < kMoves || lines.size() > kMoves + 1) std::abort();
  for (size_t i = 0; i < kMoves; ++i) {
    if (lines[i].rfind("moves: ", 0) != 0) std::abort();
  }
  const std::string failures = outcomes.Failures();
  if (!failures.empty() && failures.rfind("moves failed: ", 0) != 0) std::abort();
  (void)outcomes.Played(us);
  return 0;
}
