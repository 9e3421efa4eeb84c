/*
 * Builds and prints the records; both motion constructors go through Set, which leaves the id
 * alone, so a new motion record starts with kInvalidID.
 */
#include "objects/kinex/model/data_base_records.h"

#include <cstring>

void NamedID::Print(std::ostream& os) const { os << '\t' << id << " : " << name << '\n'; }

void NodeData::Print(std::ostream& os) const { os << '\t' << name << " \n"; }

ArcData::ArcData(const char* text, const char* start, const char* end,
                 const OServiceEntry& engine) {
  Set(text, start, end, engine);
}

ArcData::ArcData(const char* text, const char* start, const char* end,
                 const int32_t (&startParams)[3], const int32_t (&endParams)[3],
                 const OServiceEntry& engine)
    : ArcData(text, start, end, engine) {
  std::memcpy(fromParams, startParams, sizeof fromParams);
  std::memcpy(toParams, endParams, sizeof toParams);
}

void ArcData::Set(const char* text, const char* start, const char* end,
                  const OServiceEntry& engine) {
  // Each copy zeroes the field behind the text. The defaulted comparison relies on that, since it
  // compares whole fields: leftovers of a longer name would make equal names differ.
  SetName(text);
  CopyKinexName(from, start);
  CopyKinexName(to, end);
  engineEntry = engine;
}

void ArcData::Print(std::ostream& os) const {
  os << '\t' << name << ' ' << from << ' ' << to << " \n";
}
