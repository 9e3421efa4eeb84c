/*
 * Writes the Markdown tables of the robot's joints and sensors, one table per requested design.
 * JointSection fetches the design's model, walks its primitives once per group so that the rows
 * come out in a fixed body order, and has Describe turn each kind and locator into the text of a
 * row. The descriptions are fixed here, while the primitives and their items come from the model.
 * An unknown design throws, as does a primitive without a description, so no table is returned
 * with a gap.
 */
#include "host/tools/motions_page/joints.h"

#include <map>
#include <stdexcept>

#include "host/robot/robot_model.h"
#include "host/tools/motions_page/paragraph.h"

namespace host::motions_page {
namespace {

// The text cells of one row, apart from locator and item, which JointSection takes from the
// primitive itself.
struct Described {
  std::string part;
  std::string meaning;
  std::string unit;
  std::string movedBy;
};

// The legs by their root, in the gait engine's numbering.
const std::map<std::string, std::string> kLegs = {
    {"r4", "leg 0 (front; same side as leg 2)"},
    {"r2", "leg 1 (front; same side as leg 3)"},
    {"r5", "leg 2 (hind)"},
    {"r3", "leg 3 (hind)"},
};

// Keyed by the whole locator. An r1 joint missing here matches no later case either and ends in
// Describe's throw.
const std::map<std::string, std::string> kHeadJoints = {
    {"PRM:/r1/c1-Joint2:j1", "tilt (positive up)"},
    {"PRM:/r1/c1/c2-Joint2:j2", "pan (positive to the left)"},
    {"PRM:/r1/c1/c2/c3-Joint2:j3", "third head joint (tracking holds it at 0)"},
    {"PRM:/r1/c1/c2/c3/c4-Joint2:j4", "fourth head joint"},
};

// Keyed by what follows the root, so the four legs share the entries: "PRM:/r4/c1-Joint2:j1" and
// "PRM:/r3/c1-Joint2:j1" find the same one.
const std::map<std::string, std::string> kLegJoints = {
    {"c1-Joint2:j1", "hip, swinging fore and aft"},
    {"c1/c2-Joint2:j2", "hip, sideways"},
    {"c1/c2/c3-Joint2:j3", "knee"},
    {"c1/c2/c3/c4-PawSwitch:s1", "paw switch"},
};

// Joints and paws are matched by locator, the other sensors by kind alone.
Described Describe(const robot::Primitive& p) {
  using robot::Kind;
  const std::string& l = p.locator;
  if (p.kind == Kind::Joint && kHeadJoints.count(l) != 0) {
    const bool trakta = l.find(":j4") == std::string::npos;
    return {"head", kHeadJoints.at(l), "microradians", trakta ? "TRAKTA, POSTRA" : "POSTRA"};
  }
  if (p.kind == Kind::Joint && l == "PRM:/r6/c1-Joint2:j1")
    return {"tail", "sideways", "microradians", "SWAYKA, POSTRA"};
  if (p.kind == Kind::Joint && l == "PRM:/r6/c2-Joint2:j2")
    return {"tail", "up and down", "microradians", "SWAYKA, POSTRA"};
  if ((p.kind == Kind::Joint || p.kind == Kind::Paw) && l.rfind("PRM:/r", 0) == 0 && l.size() > 8) {
    // In "PRM:/r2/c1/c2-Joint2:j2" the root "r2" starts at index 5 and the rest,
    // "c1/c2-Joint2:j2", at index 8. The size test above keeps the rest from being empty.
    const std::string root = l.substr(5, 2);
    const std::string rest = l.substr(8);
    if (kLegs.count(root) != 0 && kLegJoints.count(rest) != 0) {
      if (p.kind == Kind::Paw) return {kLegs.at(root), "paw switch", "1 down, 0 up", "(read)"};
      return {kLegs.at(root), kLegJoints.at(rest), "microradians", "GAITRA, POSTRA"};
    }
  }
  if (p.kind == Kind::Acceleration) {
    // The axis is used as the index, so it has to be 0, 1 or 2.
    static const char* const kAxes[] = {"A, forward", "B, to the left", "C, up"};
    return {"body", std::string("acceleration ") + kAxes[p.axis], "micrometres per second squared",
            "(read)"};
  }
  if (p.kind == Kind::Distance) return {"head", "distance ahead", "micrometres", "(read)"};
  if (p.kind == Kind::Camera)
    return {"head", "camera (not in the sensor frame)", "88 x 60 pictures", "(read)"};
  throw std::runtime_error("no description of the primitive '" + l + "'");
}

// The order of the tables: head joints, legs, tail, then the body's sensors.
int Group(const robot::Primitive& p) {
  // Sorting by kind first puts distance and camera in the last group, although Describe gives the
  // head as their part. The prefixes below end in a slash so that r1 would not match a root such
  // as r10.
  if (p.kind != robot::Kind::Joint && p.kind != robot::Kind::Paw) return 3;
  if (p.locator.rfind("PRM:/r1/", 0) == 0) return 0;
  if (p.locator.rfind("PRM:/r6/", 0) == 0) return 2;
  return 1;
}

std::string Item(const robot::Primitive& p) { return p.item < 0 ? "-" : std::to_string(p.item); }

}  // namespace

std::string JointSection(const std::vector<std::string>& designs) {
  std::string out =
      std::string("## Joint locators\n\n") +
      Paragraph(
          "A joint or sensor of the robot is named by its locator, as in the scenario's "
          "`push joint=...` and in the trace (docs/scenarios.md). Joint angles are 32-bit "
          "microradians (1000000 is 57.3 degrees); gains P, I and D are 0 to 255. The item is "
          "the position in the sensor frame's item list, where the objects read the measured "
          "value; \"moved by\" names the engines that command the joint.");
  for (const std::string& design : designs) {
    const robot::Model* model = robot::ModelByDesign(design);
    if (model == nullptr) throw std::runtime_error("no robot model " + design);
    out += "### " + design +
           "\n\n| locator | body part | meaning | unit | item | moved by |\n"
           "|---|---|---|---|---|---|\n";
    // One pass per value Group can return, keeping the model's order within a group. A further
    // group needs a higher bound here, or its rows would not be written.
    for (int group = 0; group < 4; ++group) {
      for (const robot::Primitive& p : model->primitives) {
        // Unassigned primitives are dropped before Describe, which has no text for them and would
        // throw.
        if (p.kind == robot::Kind::Unassigned || Group(p) != group) continue;
        const Described d = Describe(p);
        out += "| `" + p.locator + "` | " + d.part + " | " + d.meaning + " | " + d.unit + " | " +
               Item(p) + " | " + d.movedBy + " |\n";
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace host::motions_page
