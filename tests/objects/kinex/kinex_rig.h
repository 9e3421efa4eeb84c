// A Kinex on the fake kernel with a small motion set registered in its four networks and one or
// two base-posture rows, for tests that drive its handlers directly.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "objects/kinex/kinex.h"
#include "tests/objects/kinex/kinex_test_access.h"
#include "tests/support/fake_kernel.h"

namespace kinextest {

inline constexpr int W = 0, kHead = 1, kLegs = 2, kTail = 3;
inline constexpr int32_t kMasks[4] = {0x111, 0x100, 0x010, 0x001};

struct Motion {
  int network;
  const char* name;
  const char* from;
  const char* to;
};

// clang-format off
// The whole body sits and stands; the head and the tail stay and stand; the legs stand and walk.
// "oWalking" loops on its posture; "oFallDown" leads nowhere.
inline constexpr Motion kMotionSet[] = {
    {W, "NToSit", "oNeutral", "oSitting"},       {W, "SitToStand", "oSitting", "oStanding"},
    {W, "StandToSit", "oStanding", "oSitting"},  {W, "NToFD", "oNeutral", "oFallDown"},
    {kHead, "NToStay", "oNeutral", "oStay"},     {kHead, "StayToStand", "oStay", "oStanding"},
    {kHead, "StandToStay", "oStanding", "oStay"},
    {kLegs, "NToStand", "oNeutral", "oStanding"}, {kLegs, "StandToWalk", "oStanding", "oWalking"},
    {kLegs, "WalkToStand", "oWalking", "oStanding"}, {kLegs, "oWalking", "oWalking", "oWalking"},
    {kTail, "NToStay", "oNeutral", "oStay"},     {kTail, "StayToStand", "oStay", "oStanding"},
    {kTail, "StandToStay", "oStanding", "oStay"},
};
// clang-format on

// The engine of network n answers on entry {60 + n, 5}.
inline OServiceEntry EngineOf(int n) { return OServiceEntry{60 + n, 5}; }

struct Rig {
  Rig() : access(kinex) {
    std::ostringstream ignored;
    for (const Motion& m : kMotionSet) {
      access.Net(m.network).RegisterMotion(ArcData(m.name, m.from, m.to, EngineOf(m.network)),
                                           ignored);
    }
    access.SetBaseRows({{"oStanding", "oStanding", "oStanding", "oStanding"}});
    access.SetRegistered(true);
    kernel.console.clear();
  }

  static KinexMessage Move(int32_t type, int32_t mask, const char* name, int32_t commandID) {
    KinexMessage m;
    m.type = type;
    m.bodyMask = mask;
    m.commandID = commandID;
    std::strncpy(m.name, name, 32);
    return m;
  }

  // The engine's answer for the arc network n runs: a copy of the command, retyped, with the
  // frame number in block word 0.
  KinexMessage Result(int n, int32_t type, int32_t frame) {
    Network& net = access.Net(n);
    ArcData motion;
    net.GetMotionData(net.State().ArcNumber(), motion);
    KinexMessage r;
    r.engineEntry = motion.EngineEntry();
    r.type = type;
    r.bodyMask = kMasks[n];
    std::memcpy(r.name, motion.Name(), sizeof r.name);
    std::memcpy(r.fromPosture, motion.From(), sizeof r.fromPosture);
    std::memcpy(r.toPosture, motion.To(), sizeof r.toPosture);
    std::memcpy(r.customBlock, &frame, 4);
    return r;
  }

  void Complete(int n, int32_t frame = 0) {
    access.NotifyReturnStatus(Result(n, ReturnStatusComplete, frame));
  }

  // FinishCommand messages queued so far, one line each: type, client id, mask, name.
  std::vector<std::string> Finished() {
    std::vector<std::string> lines;
    for (const KinexMessage& m : access.FinishQueue()) {
      std::ostringstream line;
      line << std::hex << m.type << " id " << std::dec << m.commandID << " mask " << std::hex
           << m.bodyMask << " " << m.name;
      lines.push_back(line.str());
    }
    return lines;
  }

  // Kinex's console lines. A dispatch to an engine that is not connected here also makes the
  // subject print that it has no such observer; those two-line notes are left out.
  std::string Console() const {
    std::istringstream in(kernel.console);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("OSubject(", 0) == 0 && line.find("::findObserver()") != std::string::npos) {
        std::getline(in, line);
        continue;
      }
      out += line + "\n";
    }
    return out;
  }

  std::string Buffer(int n) {
    std::ostringstream text;
    access.Net(n).PrintCommandBuffer(text);
    return text.str();
  }

  qbxtest::FakeKernel kernel;
  Kinex kinex;
  KinexTestAccess access;
};

}  // namespace kinextest
