// One body part's network as Kinex builds it from the registrations: its postures (nodes) and
// motions (arcs), and what a user needs to know of each posture: how to get there, how to leave,
// and whether Kinex keeps repeating a loop there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/tools/motions_page/registrations.h"

namespace host::motions_page {

struct BodyPart {
  uint32_t mask;
  const char* name;    // "whole body", "head", "legs", "tail"
  const char* engine;  // the engine that registers its motions
};

// In Kinex's network order.
inline constexpr BodyPart kBodyParts[] = {
    {0x111, "whole body", "POSTRA"},
    {0x100, "head", "TRAKTA"},
    {0x010, "legs", "GAITRA"},
    {0x001, "tail", "SWAYKA"},
};

inline constexpr const char* kStartPosture = "oNeutral";

class PartNetwork {
 public:
  // The registrations of this part's mask, in the order they came.
  PartNetwork(uint32_t mask, const std::vector<Registration>& all);

  const std::vector<Registration>& Motions() const { return motions_; }
  // "oNeutral" first, then every posture in order of first registration (from, then to).
  const std::vector<std::string>& Postures() const { return postures_; }
  bool HasPosture(const std::string& posture) const;

  // The motions that start at the posture, in registration order.
  std::vector<const Registration*> Leaving(const std::string& posture) const;
  // The looping motion Kinex repeats while the part rests at the posture with nothing queued: a
  // motion of the posture's own name from and to it; null when there is none.
  const Registration* RepeatedLoop(const std::string& posture) const;
  // The fewest motions from oNeutral to the posture, in order; false when no chain leads there.
  bool PathFromStart(const std::string& posture, std::vector<const Registration*>* path) const;

 private:
  std::vector<Registration> motions_;
  std::vector<std::string> postures_;
};

}  // namespace host::motions_page
