/*
 * Builds the primitive tables of the two designs and looks primitives up in them by locator, id or
 * sensor item. Each builder adds the shared primitives, then its own sensors and legs, and last
 * fills the free items, so every item from 0 to 30 has exactly one entry. The tables are built
 * once and only handed out as const pointers.
 */
#include "host/robot/robot_model.h"

namespace host::robot {

namespace {

// Primitive ids: 0x1000 plus the primitive's sensor-frame item, the camera 0x2001. They are fixed
// so every object that opens a locator gets the same id.
constexpr int32_t kIdBase = 0x1000;
// The camera has no sensor item, so its id cannot come from kIdBase plus an item and is given
// outright.
constexpr int32_t kCameraId = 0x2001;
constexpr int kItems = 31;

Primitive Joint(const char* locator, int item) {
  return {Kind::Joint, locator, kIdBase + item, item, 0};
}
Primitive Paw(const char* locator, int item, int leg) {
  return {Kind::Paw, locator, kIdBase + item, item, leg};
}

// The four legs in the order the gait engine numbers them: r4, r2 front, r5, r3 hind.
void AddLegs(std::vector<Primitive>& p, const int (&first)[4]) {
  // The index into this list is the leg number stored as the paw's axis, so its order must match
  // the order of the first items each model passes in.
  static const char* const kRoots[4] = {"r4", "r2", "r5", "r3"};
  for (int leg = 0; leg < 4; ++leg) {
    std::string r = std::string("PRM:/") + kRoots[leg];
    int at = first[leg];
    p.push_back(Joint((r + "/c1-Joint2:j1").c_str(), at));
    p.push_back(Joint((r + "/c1/c2-Joint2:j2").c_str(), at + 1));
    p.push_back(Joint((r + "/c1/c2/c3-Joint2:j3").c_str(), at + 2));
    p.push_back(Paw((r + "/c1/c2/c3/c4-PawSwitch:s1").c_str(), at + 3, leg));
  }
}

void AddCommon(std::vector<Primitive>& p) {
  p.push_back(Joint("PRM:/r1/c1-Joint2:j1", 0));
  p.push_back(Joint("PRM:/r1/c1/c2-Joint2:j2", 1));
  p.push_back(Joint("PRM:/r1/c1/c2/c3-Joint2:j3", 2));
  p.push_back({Kind::Acceleration, "PRM:/b1-Accel:x", kIdBase + 28, 28, 0});
  p.push_back({Kind::Acceleration, "PRM:/b1-Accel:y", kIdBase + 29, 29, 1});
  p.push_back({Kind::Acceleration, "PRM:/b1-Accel:z", kIdBase + 30, 30, 2});
  p.push_back({Kind::Camera, "PRM:/r1/c1/c2/c3/i1-FbkImageSensor:F1", kCameraId, -1, 0});
}

// Must run after the named primitives are added, since it takes each item that ByItem does not
// find. In QBX-110 those are 3, 4, 7, 26 and 27.
void FillUnassigned(Model& m) {
  for (int item = 0; item < m.sensorItems; ++item)
    if (m.ByItem(item) == nullptr)
      m.primitives.push_back({Kind::Unassigned, "", kIdBase + item, item, 0});
}

Model Qbx110() {
  Model m{"QBX-110", kItems, {}};
  AddCommon(m.primitives);
  m.primitives.push_back(Joint("PRM:/r1/c1/c2/c3/c4-Joint2:j4", 6));
  m.primitives.push_back(Joint("PRM:/r6/c1-Joint2:j1", 24));
  m.primitives.push_back(Joint("PRM:/r6/c2-Joint2:j2", 25));
  m.primitives.push_back({Kind::Distance, "PRM:/r1/c1/c2/c3/d1-Distance:d1", kIdBase + 5, 5, 0});
  // Each leg takes four items in a row, three joints and then the paw: r4 has 16 to 18 and its paw
  // 19, r2 starts at 8, r5 at 20 and r3 at 12.
  AddLegs(m.primitives, {16, 8, 20, 12});
  FillUnassigned(m);
  return m;
}

Model Qbx120() {
  Model m{"QBX-120", kItems, {}};
  AddCommon(m.primitives);
  m.primitives.push_back({Kind::Distance, "PRM:/r1/c1/c2/c3/d1-Distance:d1", kIdBase + 3, 3, 0});
  AddLegs(m.primitives, {15, 7, 19, 11});
  FillUnassigned(m);
  return m;
}

}  // namespace

const Primitive* Model::ByLocator(const std::string& locator) const {
  // Unassigned items carry an empty locator, so without this test an empty request would find one
  // of them.
  if (locator.empty()) return nullptr;
  for (const Primitive& p : primitives)
    if (p.locator == locator) return &p;
  return nullptr;
}

const Primitive* Model::ById(int32_t id) const {
  for (const Primitive& p : primitives)
    if (p.id == id && p.kind != Kind::Unassigned) return &p;
  return nullptr;
}

// Unlike ById, this also returns unassigned entries, which is how FillUnassigned and its callers
// see an item as taken.
const Primitive* Model::ByItem(int item) const {
  for (const Primitive& p : primitives)
    if (p.item == item) return &p;
  return nullptr;
}

const Model* ModelByDesign(const std::string& design) {
  // Built at the first call and kept until the program ends, so the returned pointers, and those
  // to the primitives inside, stay valid.
  static const Model k110 = Qbx110();
  static const Model k120 = Qbx120();
  if (design == k110.design) return &k110;
  if (design == k120.design) return &k120;
  return nullptr;
}

}  // namespace host::robot
