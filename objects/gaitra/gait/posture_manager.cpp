/*
 * Turns the profile type and phase into a factor between -1 and 1 for each of six body motion
 * components; each profile method only supplies its waveform table, and Evaluate does the lookup
 * and the trigonometry.
 */
#include "objects/gaitra/gait/posture_manager.h"

#include <cmath>

// Each table gives the waveform of one motion component for the types -1, 0, 1, 2, 3, 4.
double PostureManager::Evaluate(const Wave (&byType)[6]) const {
  // Keeps the index type_ + 1 inside the six entries: type -1 reads entry 0 and type 4 reads entry
  // 5.
  if (type_ < -1 || type_ > 4) return 0.0;
  switch (byType[type_ + 1]) {
    case Wave::kSin: return std::sin(phase_);
    case Wave::kCos: return std::cos(phase_);
    case Wave::kSin2: return std::sin(2.0 * phase_);
    case Wave::kZero: break;
  }
  return 0.0;
}

double PostureManager::YawProfile() const {
  static constexpr Wave kWaves[6] = {Wave::kZero, Wave::kZero, Wave::kZero,
                                     Wave::kSin,  Wave::kSin,  Wave::kZero};
  return Evaluate(kWaves);
}

double PostureManager::PitchProfile() const {
  // LongitudinalProfile has the same waveforms, so pitch and fore-aft motion stay in step for each
  // type.
  static constexpr Wave kWaves[6] = {Wave::kCos,  Wave::kSin2, Wave::kSin,
                                     Wave::kSin2, Wave::kSin2, Wave::kSin};
  return Evaluate(kWaves);
}

double PostureManager::RollProfile() const {
  static constexpr Wave kWaves[6] = {Wave::kSin,  Wave::kCos, Wave::kCos,
                                     Wave::kSin2, Wave::kSin, Wave::kSin2};
  return Evaluate(kWaves);
}

double PostureManager::VerticalProfile() const {
  static constexpr Wave kWaves[6] = {Wave::kZero, Wave::kSin2, Wave::kZero,
                                     Wave::kSin2, Wave::kSin2, Wave::kSin};
  return Evaluate(kWaves);
}

double PostureManager::LateralProfile() const {
  // Equal to the roll table except for type 4, which rolls without lateral motion.
  static constexpr Wave kWaves[6] = {Wave::kSin,  Wave::kCos, Wave::kCos,
                                     Wave::kSin2, Wave::kSin, Wave::kZero};
  return Evaluate(kWaves);
}

double PostureManager::LongitudinalProfile() const {
  static constexpr Wave kWaves[6] = {Wave::kCos,  Wave::kSin2, Wave::kSin,
                                     Wave::kSin2, Wave::kSin2, Wave::kSin};
  return Evaluate(kWaves);
}
