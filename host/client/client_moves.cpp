/*
 * Checks "move" events against the robot model and turns each into KinexMessage requests.
 * CheckMove looks at the body part first and the block second; BuildMoves fills one message from
 * the event's keys and appends count copies with rising ids. Exceptions raised while building
 * become the caller's error text.
 */
#include "host/client/client_moves.h"

#include <cstring>
#include <map>
#include <stdexcept>

#include "host/client/command_blocks.h"
#include "host/robot/robot_model.h"
#include "objects/kinex/kinex_message.h"

namespace host::client {
namespace {

int32_t MoveType(const std::string& name) {
  // clang-format off
  static const std::map<std::string, int32_t> kTypes = {
      {"interrupt", MoveInterrupt}, {"after", MoveAfter},
      {"startpos-interrupt", MoveStartPosInterrupt}, {"startpos", MoveStartPos},
      {"stop", MoveStop}, {"estop", MoveEStop},
  };
  // clang-format on
  auto it = kTypes.find(name);
  // A word outside the table is read as a number, so types without a name can be sent too.
  return it != kTypes.end() ? it->second : scenario::Word(name);
}

// A body part's network mask and a joint that every model with the part has.
struct Part {
  int32_t mask;
  const char* name;
  const char* joint;
};

constexpr Part kParts[] = {
    {HeadMask, "head", "PRM:/r1/c1-Joint2:j1"},
    {LegsMask, "legs", "PRM:/r4/c1-Joint2:j1"},
    {TailMask, "tail", "PRM:/r6/c1-Joint2:j1"},
};

// Empty when the model has the body part the move's mask commands (or the mask is no part's).
std::string CheckPart(const scenario::Event& event, const robot::Model& model) {
  int32_t mask = 0;
  if (!scenario::ReadWord(event.Arg("mask"), &mask)) return "";
  for (const Part& part : kParts) {
    // A missing joint stands for a missing part: TailMask on a model without the r6 joint is
    // refused, naming the tail. A mask equal to none of the three passes.
    if (part.mask == mask && model.ByLocator(part.joint) == nullptr) {
      return scenario::KeyError(
          "move", "mask",
          std::string("a body part of the ") + model.design + ", which has no " + part.name,
          event.Arg("mask"));
    }
  }
  return "";
}

}  // namespace

std::string CheckMove(const scenario::Event& event, const std::string& design) {
  // An unknown design skips only the part check; the block is still checked.
  if (const robot::Model* model = robot::ModelByDesign(design)) {
    if (std::string why = CheckPart(event, *model); !why.empty()) return why;
  }
  return CheckBlock(event);
}

bool BuildMoves(const scenario::Event& event, std::vector<KinexMessage>* moves,
                std::string* error) {
  try {
    KinexMessage m;
    m.type = MoveType(event.Arg("type"));
    m.bodyMask = scenario::Word(event.Arg("mask"));
    const std::string& name = event.Arg("name");
    // strncpy would silently cut a longer name, so the length is tested first.
    if (name.size() > kKinexNameLength)
      throw std::invalid_argument("name longer than 32 characters");
    std::strncpy(m.name, name.c_str(), kKinexNameLength);
    m.commandID = event.Has("id") ? scenario::Word(event.Arg("id")) : -1;
    std::vector<int32_t> block;
    std::string why;
    if (!BlockWords(event, &block, &why)) throw std::invalid_argument(why);
    // An empty vector's data() may be null, which memcpy must not be given.
    if (!block.empty()) std::memcpy(m.customBlock, block.data(), block.size() * sizeof(int32_t));
    const int64_t count = event.Has("count") ? scenario::Whole(event.Arg("count")) : 1;
    // Tested before the first push_back, so a malformed event leaves moves untouched.
    if (count < 1 || count > 1000) throw std::invalid_argument("count out of 1..1000");
    for (int64_t i = 0; i < count; ++i) {
      moves->push_back(m);
      // Added as unsigned because the id also steps after the last copy, where 0x7fffffff would
      // overflow. Without an id, count=3 sends -1, 0, 1.
      m.commandID = static_cast<int32_t>(static_cast<uint32_t>(m.commandID) + 1u);
    }
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

}  // namespace host::client
