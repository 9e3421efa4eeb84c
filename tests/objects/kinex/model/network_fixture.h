// A network as Kinex builds it: "oNeutral" first, then the motions the engines register.
#pragma once

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "objects/kinex/model/network.h"

namespace kinextest {

struct MotionSpec {
  const char* name;
  const char* from;
  const char* to;
};

inline constexpr OServiceEntry kEngine{40, 7};

inline Network MakeNetwork(const std::vector<MotionSpec>& motions) {
  Network network(NodeData("oNeutral"));
  std::ostringstream ignored;
  for (const MotionSpec& m : motions)
    network.RegisterMotion(ArcData(m.name, m.from, m.to, kEngine), ignored);
  return network;
}

using Block = std::array<uint8_t, kBlockSize>;

inline Block Pattern(uint8_t first) {
  Block block;
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(first + i);
  return block;
}

// One call of NextCommand with everything it hands out.
struct Step {
  int result = -7;
  int32_t kind = -7;
  ArcData motion;
  NodeData posture;
  Block block = Pattern(0xA0);  // stale bytes: NextCommand must zero or fill them
  std::string printed;
};

inline Step Next(Network& network, int blockLength = kBlockSize) {
  Step step;
  std::ostringstream os;
  step.result =
      network.NextCommand(step.kind, step.motion, step.posture, blockLength, step.block.data(), os);
  step.printed = os.str();
  return step;
}

// Applies the end of the motion that the step handed out, as Kinex does with an engine result.
inline int EndMotion(Network& network, const char* name, SequenceID& finished) {
  ArcData result(name, "", "", kEngine);
  return network.ApplyReturnStatus(Network::kArcEnded, result, NodeData(), finished);
}

}  // namespace kinextest
