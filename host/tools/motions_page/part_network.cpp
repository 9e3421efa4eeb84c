/*
 * Builds one part's network from a mixed registration list and answers questions about it by
 * linear scans and a breadth-first search. The constructor fills both lists and no method changes
 * them afterwards. The pointers handed out point into the network's own motions, so they must not
 * outlive it.
 */
#include "host/tools/motions_page/part_network.h"

#include <algorithm>
#include <deque>
#include <map>

namespace host::motions_page {

PartNetwork::PartNetwork(uint32_t mask, const std::vector<Registration>& all) {
  postures_.push_back(kStartPosture);
  for (const Registration& r : all) {
    if (r.mask != mask) continue;
    motions_.push_back(r);
    // Postures are kept once, but equal motions are not merged: WritePage passes every model's
    // registrations together for some sections.
    for (const std::string& p : {r.from, r.to})
      if (!HasPosture(p)) postures_.push_back(p);
  }
}

bool PartNetwork::HasPosture(const std::string& posture) const {
  return std::find(postures_.begin(), postures_.end(), posture) != postures_.end();
}

std::vector<const Registration*> PartNetwork::Leaving(const std::string& posture) const {
  std::vector<const Registration*> out;
  for (const Registration& r : motions_)
    if (r.from == posture) out.push_back(&r);
  return out;
}

const Registration* PartNetwork::RepeatedLoop(const std::string& posture) const {
  for (const Registration& r : motions_)
    if (r.name == posture && r.from == posture && r.to == posture) return &r;
  return nullptr;
}

// Breadth first over the arcs in registration order, as Kinex searches: the first path found to
// a posture is kept.
bool PartNetwork::PathFromStart(const std::string& posture,
                                std::vector<const Registration*>* path) const {
  std::map<std::string, const Registration*> via;  // posture -> the arc that first reached it
  std::deque<std::string> open = {kStartPosture};
  via[kStartPosture] = nullptr;
  // An unknown posture drains the queue and returns false with *path untouched.
  while (!open.empty() && via.count(posture) == 0) {
    const std::string at = open.front();
    open.pop_front();
    for (const Registration* r : Leaving(at)) {
      if (via.count(r->to) != 0) continue;
      via[r->to] = r;
      open.push_back(r->to);
    }
  }
  if (via.count(posture) == 0) return false;
  path->clear();
  // Walks the arcs backwards; the start's null entry ends the walk, so asking for oNeutral itself
  // gives an empty path.
  for (const Registration* r = via[posture]; r != nullptr; r = via[r->from]) path->push_back(r);
  std::reverse(path->begin(), path->end());
  return true;
}

}  // namespace host::motions_page
