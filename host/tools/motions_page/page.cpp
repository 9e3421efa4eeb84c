#include "host/tools/motions_page/page.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/tools/motions_page/blocks.h"
#include "host/tools/motions_page/joints.h"
#include "host/tools/motions_page/motion_endings.h"
#include "host/tools/motions_page/paragraph.h"
#include "host/tools/motions_page/part_network.h"
#include "host/tools/motions_page/steps.h"

namespace host::motions_page {
namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

bool IsBodyPart(uint32_t mask) {
  for (const BodyPart& p : kBodyParts)
    if (p.mask == mask) return true;
  return false;
}

std::string Names(const std::vector<const Registration*>& motions) {
  std::string out;
  for (const Registration* r : motions) out += (out.empty() ? "" : ", ") + r->name;
  return out;
}

std::string Hex3(uint32_t mask) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03x", mask);
  return text;
}

std::string Join(const std::vector<std::string>& words, const char* last) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return out;
}

const char* const kIntro = R"(# What the robot can do

This page is written by `bash scripts/motions_page.sh` from the motions the four engines register
with Kinex when the robot starts, on each model; do not edit it by hand. The suite fails when it
differs from what the script writes.

## How the motions are organised

Kinex keeps one network of postures (nodes) and motions (arcs) per body part: the whole body (mask
0x111), the head (0x100), the legs (0x010) and the tail (0x001). Each engine registers the motions
of one part, each from one posture to another. Every network starts at "oNeutral".

A move (the scenario's `move`, docs/scenarios.md) names a posture or a motion of one part. Kinex
plays the chain of fewest motions from where the part rests to that posture, or to the motion's
start posture and then the motion; a name that is both a posture and a motion ("oWalking") is taken
as the motion. The move's block goes with the last motion of the chain only. A posture that no
chain reaches fails the move: its FinishCommand says incomplete (0x01030002). The tables below give,
for each posture, the chain of fewest motions from "oNeutral" within its part; a part also comes to
stand at a posture when the whole body arrives at a base posture (Between the whole body and the
parts, below).

A motion that starts and ends at the same posture loops. When a loop has the posture's own name
("oWalking" at "oWalking"), Kinex repeats it, without a block, for as long as the part rests there
with nothing else queued: the legs go on walking, the head tracking, the tail swinging. A stop
(`type=stop`) does not leave such a posture: it drops the queued moves and asks the engine to end
the running motion early where the engine can ("a stop" in the tables), and then the repeats go on.
To leave, queue a move to another posture: it starts when the running repeat ends. An emergency stop
(`type=estop`) drops every queued move and ends the running motions (the engines report them
incomplete; GAITRA's stand-up NToStand plays to its end); once they have ended, every network is back
at "oNeutral", the robot holding the pose it has.

A frame is one 8 ms tick of the robot: frame N plays at N x 8 ms of virtual time. The `frame=` of
the client's ReportPosture and FinishCommand lines is the frame at which the motion's last joint
frame plays, so `frame=497` is 3.976 s into the run.
)";

}  // namespace

std::string PostureTable(const PartNetwork& net) {
  std::string out = "| posture | reached from oNeutral by | leaves by |\n|---|---|---|\n";
  for (const std::string& p : net.Postures()) {
    std::vector<const Registration*> path;
    std::string reached = p == kStartPosture ? "(the start)" : "no chain: never reached";
    if (p != kStartPosture && net.PathFromStart(p, &path)) reached = Names(path);
    const std::vector<const Registration*> leaving = net.Leaving(p);
    std::string leaves = leaving.empty()
                             ? "nothing: only an emergency stop (every network back at oNeutral)"
                             : Names(leaving);
    if (const Registration* loop = net.RepeatedLoop(p))
      leaves += "; Kinex repeats " + loop->name + " here while nothing else is queued";
    out += "| " + p + " | " + reached + " | " + leaves + " |\n";
  }
  return out;
}

namespace {

std::string MotionTable(const PartNetwork& net, uint32_t mask) {
  std::string out = "| motion | from | to | loop | ends | a stop |\n|---|---|---|---|---|---|\n";
  for (const Registration& r : net.Motions()) {
    const MotionEnding* e = EndingOf(mask, r.name);
    const char* loop = !r.Loops() ? "" : net.RepeatedLoop(r.from) == &r ? "repeated" : "yes";
    out += "| " + r.name + " | " + r.from + " | " + r.to + " | " + loop + " | " + e->ends + " | " +
           e->stop + " |\n";
  }
  return out;
}

// The models on which the part registers exactly these motions.
struct PartVariant {
  std::vector<std::string> designs;
  std::vector<Registration> registrations;
};

std::vector<PartVariant> Variants(const std::vector<ModelRegistrations>& models, uint32_t mask) {
  std::vector<PartVariant> out;
  for (const ModelRegistrations& m : models) {
    std::vector<Registration> mine;
    for (const Registration& r : m.registrations)
      if (r.mask == mask) mine.push_back(r);
    bool placed = false;
    for (PartVariant& v : out) {
      if (v.registrations == mine) {
        v.designs.push_back(m.design);
        placed = true;
      }
    }
    if (!placed) out.push_back({{m.design}, mine});
  }
  return out;
}

std::string PartSection(const BodyPart& part, const std::vector<ModelRegistrations>& models) {
  std::string title = part.name;
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  std::string out = "## " + title + " (mask " + Hex3(part.mask) + ", " + part.engine + ")\n";
  for (const PartVariant& v : Variants(models, part.mask)) {
    out += "\n### " + title + " on " + Join(v.designs, " and ") + "\n\n";
    if (v.registrations.empty()) {
      out += Paragraph(std::string(part.engine) +
                       " registers nothing on this model: the network holds only oNeutral, and "
                       "every move to another posture of it fails.");
      continue;
    }
    const PartNetwork net(part.mask, v.registrations);
    out += std::string("Postures:\n\n") + PostureTable(net) + "\nMotions, in the order " +
           part.engine + " registers them:\n\n" + MotionTable(net, part.mask) + "\n";
  }
  return out;
}

// The models whose storage media hold the same base-posture rows.
struct BaseVariant {
  std::vector<std::string> designs;
  std::vector<std::string> paths;
  std::vector<BaseRow> rows;
};

std::vector<BaseVariant> BaseVariants(const std::vector<ModelRegistrations>& models) {
  std::vector<BaseVariant> out;
  for (const ModelRegistrations& m : models) {
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const BaseVariant& v) { return v.rows == m.baseRows; });
    if (same == out.end()) {
      out.push_back({{m.design}, {m.basePath}, m.baseRows});
      continue;
    }
    same->designs.push_back(m.design);
    if (std::find(same->paths.begin(), same->paths.end(), m.basePath) == same->paths.end())
      same->paths.push_back(m.basePath);
  }
  return out;
}

std::string BaseTable(const std::vector<BaseRow>& rows) {
  std::string out = "| whole body | head | legs | tail |\n|---|---|---|---|\n";
  for (const BaseRow& row : rows)
    out += "| " + row[0] + " | " + row[1] + " | " + row[2] + " | " + row[3] + " |\n";
  return out;
}

// "On a QBX-120 row 1's tail posture "oStanding" is not ...", or nothing when every name resolves.
std::string MissingBasePostures(const ModelRegistrations& m) {
  std::vector<std::string> missing;
  for (size_t r = 0; r < m.baseRows.size(); ++r) {
    for (size_t c = 0; c < 4; ++c) {
      const PartNetwork net(kBodyParts[c].mask, m.registrations);
      if (!net.HasPosture(m.baseRows[r][c]))
        missing.push_back(std::string("row ") + std::to_string(r + 1) + "'s " + kBodyParts[c].name +
                          " posture " + Quoted(m.baseRows[r][c]));
    }
  }
  if (missing.empty()) return "";
  return Paragraph("On a " + m.design + " " + Join(missing, " and ") +
                   (missing.size() == 1 ? " is" : " are") +
                   " not a posture of its network: Kinex says so at start, and that row takes "
                   "no whole-body move after part moves.");
}

}  // namespace

std::string BaseSection(const std::vector<ModelRegistrations>& models) {
  std::string out =
      "## Between the whole body and the parts\n\n" +
      Paragraph(
          "The whole body and the parts never move at the same time. Control passes between "
          "them at the base postures, the rows of the storage medium's file "
          "\"/FC/VELOR/MW/DATA/P/BASEPOS.CFG\", each a posture of the whole body, head, legs "
          "and tail that describe the same stance. A part's move after a whole-body move first "
          "brings the whole body to a row's posture (from oNeutral to \"oStanding\" that is "
          "NToFD and the get-up ReactiveGU: the robot stands up), and a whole-body move after "
          "part moves first brings every part to a row's postures; a move that cannot pass "
          "through a row fails. Each model's storage medium holds its own rows: every name must "
          "be a posture of its part's network on that model, and a network in which nothing "
          "is registered has only oNeutral.");
  for (const BaseVariant& v : BaseVariants(models)) {
    out += "On " + Join(v.designs, " and ") + " (" + Join(v.paths, " and ") + "):\n\n" +
           BaseTable(v.rows) + "\n";
  }
  for (const ModelRegistrations& m : models) out += MissingBasePostures(m);
  return out;
}

std::string WritePage(const std::vector<ModelRegistrations>& models) {
  std::vector<Registration> all;
  for (const ModelRegistrations& m : models) {
    for (const Registration& r : m.registrations) {
      if (!IsBodyPart(r.mask))
        throw std::runtime_error(m.design + ": motion " + Quoted(r.name) +
                                 " registered with mask " + Hex3(r.mask) +
                                 ", which is no body part");
      all.push_back(r);
    }
  }
  const std::vector<std::string> mismatches = EndingMismatches(all);
  if (!mismatches.empty()) throw std::runtime_error(Join(mismatches, "; "));

  std::string page = std::string(kIntro) + "\n";
  for (const BodyPart& part : kBodyParts) page += PartSection(part, models);
  page += BaseSection(models);
  page += WalkWordSection();
  page += StepSection();
  page += HeadBlockSection(PartNetwork(0x100, all));
  page += TailBlockSection(PartNetwork(0x001, all));
  std::vector<std::string> designs;
  for (const ModelRegistrations& m : models) designs.push_back(m.design);
  return page + JointSection(designs);
}

bool ReadBaseRows(const std::string& path, std::vector<BaseRow>* rows, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot read";
    return false;
  }
  for (std::string line; rows->size() < 10 && std::getline(in, line);) {
    std::istringstream words(line);
    BaseRow row;
    if (!(words >> row[0] >> row[1] >> row[2] >> row[3])) break;
    rows->push_back(row);
  }
  return true;
}

}  // namespace host::motions_page
