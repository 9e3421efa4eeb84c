#include "host/client/client_moves.h"

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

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
  return it != kTypes.end() ? it->second : scenario::Word(name);
}

}  // namespace

bool BuildMoves(const scenario::Event& event, std::vector<KinexMessage>* moves,
                std::string* error) {
  try {
    KinexMessage m;
    m.type = MoveType(event.Arg("type"));
    m.bodyMask = scenario::Word(event.Arg("mask"));
    const std::string& name = event.Arg("name");
    if (name.size() > kKinexNameLength)
      throw std::invalid_argument("name longer than 32 characters");
    std::strncpy(m.name, name.c_str(), kKinexNameLength);
    m.commandID = event.Has("id") ? scenario::Word(event.Arg("id")) : -1;
    if (event.Has("block")) {
      std::stringstream words(event.Arg("block"));
      size_t offset = 0;
      for (std::string word; std::getline(words, word, ',');) {
        if (offset + 4 > sizeof m.customBlock) throw std::invalid_argument("block over 8 words");
        const int32_t value = scenario::Word(word);
        std::memcpy(m.customBlock + offset, &value, 4);
        offset += 4;
      }
    }
    const int32_t count = event.Has("count") ? scenario::Word(event.Arg("count")) : 1;
    if (count < 1 || count > 1000) throw std::invalid_argument("count out of 1..1000");
    for (int32_t i = 0; i < count; ++i) {
      moves->push_back(m);
      m.commandID = static_cast<int32_t>(static_cast<uint32_t>(m.commandID) + 1u);
    }
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

}  // namespace host::client
