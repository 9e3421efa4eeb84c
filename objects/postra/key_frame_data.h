// The constant poses, get-up sequences and joint gains of POSTRA. Nothing is read from files: the
// values are part of the program.
#pragma once

#include <cstdint>

#include "objects/postra/key_frame.h"

namespace postra {

inline constexpr int kPoseRows = 11;
inline constexpr int kGetUpGroups = 6;
inline constexpr int kGetUpKeyFrames = 4;

// Everything the key-frame motions read; fields of the POSTRA object (POSTRA derives from this).
// poseTable[m] is the final pose of motion m, poseTable[7 + m] its intermediate pose.
// getUpGroups[g] is played key frame 0 to 3.
struct KeyFrameTables {
  uint8_t gainP[kNumJoints];
  uint8_t gainI[kNumJoints];
  uint8_t gainD[kNumJoints];
  KeyFrame poseTable[kPoseRows];
  KeyFrame getUpGroups[kGetUpGroups][kGetUpKeyFrames];

  KeyFrameTables();  // stores the gains and the poses, then the get-up groups
};

// The get-up group played for an attitude class (0 upright, 1 to 5 lying in some way).
int GetUpGroupForClass(int attitudeClass);

}  // namespace postra
