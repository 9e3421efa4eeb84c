/*
 * Writes the section on step length with numbers taken from the gait engine itself. StepSection is
 * the entry: it has StepTable make a row per walk type, where CycleOfSet reads the set's cycle and
 * CheckWalked walks the engine to confirm it. A disagreement throws, so no page is written with a
 * wrong step time. Each reading and each walk uses a fresh GaitEngine, so none depends on what ran
 * before.
 */
#include "host/tools/motions_page/steps.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "host/tools/motions_page/blocks.h"
#include "host/tools/motions_page/paragraph.h"
#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/leg_frames.h"
#include "objects/gaitra/walk_word.h"

namespace host::motions_page {
namespace {

constexpr int32_t kFrameMs = 8;
// Cycles walked to check a type's steps, after a first cycle that starts wherever the clock is.
constexpr int32_t kCyclesWalked = 8;
// GAITRA's StandToWalk, StandToWS, WalkToStand and WSToStand walk with parameter set 7.
constexpr int32_t kTransitionSet = 7;
// Four steps make one whole gait cycle, as each leg touches down once in it.
constexpr int32_t kTransitionSteps = 4;

// A parameter set's gait cycle: its length and, by the time into it, the legs that touch down
// then (each leg's swing ends there).
struct Cycle {
  int32_t period;
  std::map<int32_t, std::vector<int32_t>> touchDowns;
};

// Reads the cycle without walking: the set is applied at once and the engine asked for its timing.
Cycle CycleOfSet(int32_t set) {
  GaitEngine engine;
  engine.SelectApplyNow(set, 0);
  Cycle cycle{engine.Cycle().Period(), {}};
  // Legs whose swings end at the same time share one entry, and the map keeps the times ascending
  // for TouchDownText.
  for (int32_t leg = 0; leg < 4; ++leg)
    cycle.touchDowns[engine.Cycle().SwingEnd(leg)].push_back(leg);
  return cycle;
}

// Frames the engine takes for kCyclesWalked cycles of steps (four a cycle), walking with the
// setting's speed and turn: counted from its fifth step, as GAITRA counts steps.
int32_t FramesWalked(int32_t set, const gaitra::WalkSetting& s, int32_t period) {
  GaitEngine engine;
  engine.SelectApplyNow(set, 0);
  engine.SetWalkVelocity(s.speed, 0.0);
  engine.SetTurn(s.turnRate, 0.0, 0.0);
  engine.ApplyWalkCommand();
  engine.StartWalking();
  // Index 36, the 37th step: from index 4 to 36 lie 32 steps, which are eight cycles.
  const int32_t last = 4 + 4 * kCyclesWalked;
  std::vector<int32_t> stepFrames;
  // Eleven cycles of frames at most, room for the eight measured and the uneven start, so an
  // engine that never steps cannot loop for ever.
  const int32_t frames = (kCyclesWalked + 3) * period / kFrameMs;
  for (int32_t frame = 0; frame < frames && static_cast<int32_t>(stepFrames.size()) <= last;
       ++frame) {
    engine.StepFrame(kFrameMs);
    // Records a frame once for each new stance entry, so two legs landing in the same frame count
    // as two steps.
    while (static_cast<int32_t>(stepFrames.size()) < engine.StanceEntries())
      stepFrames.push_back(frame);
  }
  // Too few steps within the limit; CheckWalked takes the negative result as a failure.
  if (static_cast<int32_t>(stepFrames.size()) <= last) return -1;
  return stepFrames[last] - stepFrames[4];
}

// Up to three decimals without trailing zeros: 15.625 stays, 12.500 becomes 12.5. The point stops
// the stripping, so 100.000 becomes 100 and not 1.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string TouchDownText(const Cycle& cycle) {
  std::string text;
  for (const auto& [ms, legs] : cycle.touchDowns) {
    text +=
        (text.empty() ? "" : ", ") + std::to_string(ms) + (legs.size() > 1 ? " (legs " : " (leg ");
    for (size_t i = 0; i < legs.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(legs[i]);
    text += ")";
  }
  return text;
}

// A step on average: a quarter of the cycle, in ms and in frames.
std::string StepText(int32_t period) {
  // Dividing by 4.0 keeps the fraction: a 500 ms cycle gives 125 ms and 15.625 frames.
  return Number(period / 4.0) + " ms, " + Number(period / 4.0 / kFrameMs) + " frames";
}

// The walked cycles of every speed step of the type last what the set's cycle says, to a frame.
void CheckWalked(int32_t type, int32_t set, int32_t period) {
  // Walks speed steps 0 to 6, the low byte of the walk word; type 0x01 at step 3 is 0x0103.
  for (int32_t step = 0; step <= 6; ++step) {
    gaitra::WalkSetting s;
    gaitra::LookUpWalkSetting((type << 8) | step, &s);
    const int32_t walked = FramesWalked(set, s, period);
    // Steps are seen only at whole frames, hence the tolerance of one. A 500 ms cycle is 62.5
    // frames, so eight cycles should take 500 frames.
    const double expected = static_cast<double>(kCyclesWalked) * period / kFrameMs;
    if (walked < 0 || std::fabs(walked - expected) > 1.0) {
      char type_text[8];
      std::snprintf(type_text, sizeof type_text, "0x%02x", type);
      throw std::runtime_error(std::string("walk type ") + type_text + " speed step " +
                               std::to_string(step) + ": " + std::to_string(kCyclesWalked) +
                               " cycles of steps took " + std::to_string(walked) + " frames, not " +
                               Number(expected));
    }
  }
}

std::string StepTable() {
  std::string out =
      "| walk type | set | gait cycle | feet touch down (ms into the cycle) | a step on average "
      "|\n|---|---|---|---|---|\n";
  // The set is looked up at speed step 0, and CheckWalked then walks all the type's speed steps
  // with that set.
  for (int32_t type : WalkTypes()) {
    gaitra::WalkSetting s;
    gaitra::LookUpWalkSetting(type << 8, &s);
    const Cycle cycle = CycleOfSet(s.index);
    CheckWalked(type, s.index, cycle.period);
    char type_text[8];
    std::snprintf(type_text, sizeof type_text, "0x%02x", type);
    out += std::string("| ") + type_text + " | " + std::to_string(s.index) + " | " +
           std::to_string(cycle.period) + " ms | " + TouchDownText(cycle) + " | " +
           StepText(cycle.period) + " |\n";
  }
  return out;
}

}  // namespace

// The example's figures are computed from the looked-up setting, so the prose follows the engine.
// Speed in mm/s times a step in ms is thousandths of a mm; dividing by 100, rounding and dividing
// by 10 gives mm to one decimal. At 100 mm/s a 125 ms step is 12500, then 125, then 12.5 mm.
std::string StepSection() {
  gaitra::WalkSetting example;
  gaitra::LookUpWalkSetting(0x0101, &example);
  const int32_t examplePeriod = CycleOfSet(example.index).period;
  const int32_t transition = CycleOfSet(kTransitionSet).period;
  // The steps in place plus the closing blend, both in ms; with four steps the first term equals
  // the set's full period.
  const double transitionMs = kTransitionSteps * transition / 4.0 + gaitra::kBlendStart;
  return std::string("## How long a step lasts (legs, GAITRA)\n\n") +
         Paragraph(
             "A step is one foot touching down. Each leg touches down once in a gait cycle, so "
             "a cycle holds four steps and a step lasts a quarter of the cycle on average; legs "
             "that touch down together count a step each. The cycle is the parameter set's: "
             "the speed step does not change how long a step lasts, only how far it goes (the "
             "speed times the step's time). Per walk type: the set, its cycle, when in the "
             "cycle each leg touches down, and the step on average in ms and in 8 ms frames "
             "(checked by walking the gait engine at each speed step):") +
         StepTable() + "\n" +
         Paragraph("Walk type 0x01 at speed step 1 goes " +
                   std::to_string(static_cast<int>(example.speed)) + " mm/s: a step of " +
                   Number(examplePeriod / 4.0) + " ms covers " +
                   Number(std::round(example.speed * examplePeriod / 4.0 / 100.0) / 10.0) +
                   " mm.") +
         Paragraph(
             "A walk's first gait cycle is shorter or longer than this: a new set takes over only "
             "when the cycle wraps, and a walk goes on from where the clock stands, counting the "
             "feet it finds newly on the ground as steps. From its second cycle on, each step "
             "lasts what the table says, so each step more adds one step's time (8 and 12 "
             "steps of walk type 0x01 end 4 x " +
             Number(examplePeriod / 4.0 / kFrameMs) +
             " frames apart). StandToWalk and StandToWS "
             "blend into the gait over " +
             std::to_string(gaitra::kBlendStart) + " ms (" +
             std::to_string(gaitra::kBlendStart / kFrameMs) +
             " frames) without a step; WalkToStand and WSToStand take " +
             std::to_string(kTransitionSteps) + " steps in place with parameter set " +
             std::to_string(kTransitionSet) + " (" + StepText(transition) +
             " a step), then blend to the standing pose over " +
             std::to_string(gaitra::kBlendStart) + " ms: about " + Number(transitionMs) +
             " ms in all.");
}

}  // namespace host::motions_page
