#include "objects/kinex/model/data_base_records.h"

#include <cstring>

void NamedID::Print(std::ostream& os) const { os << '\t' << id_ << " : " << name_ << '\n'; }

void NodeData::Print(std::ostream& os) const { os << '\t' << Name() << " \n"; }

ArcData::ArcData() {
  for (int i = 0; i < 3; ++i) {
    fromParams_[i] = kUnspecifiedPostureParam;
    toParams_[i] = kUnspecifiedPostureParam;
  }
}

ArcData::ArcData(uint32_t id) : ArcData() { SetID(id); }

ArcData::ArcData(const char* name, const char* from, const char* to,
                 const OServiceEntry& engineEntry)
    : ArcData() {
  Set(name, from, to, engineEntry);
}

ArcData::ArcData(const char* name, const char* from, const char* to, const int32_t (&fromParams)[3],
                 const int32_t (&toParams)[3], const OServiceEntry& engineEntry)
    : ArcData(name, from, to, engineEntry) {
  SetFromParams(fromParams);
  SetToParams(toParams);
}

void ArcData::Set(const char* name, const char* from, const char* to,
                  const OServiceEntry& engineEntry) {
  SetName(name);
  CopyModelName(from_, from);
  CopyModelName(to_, to);
  engineEntry_ = engineEntry;
}

void ArcData::SetFromParams(const int32_t (&params)[3]) {
  std::memcpy(fromParams_, params, sizeof fromParams_);
}

void ArcData::SetToParams(const int32_t (&params)[3]) {
  std::memcpy(toParams_, params, sizeof toParams_);
}

void ArcData::Print(std::ostream& os) const {
  os << '\t' << Name() << ' ' << from_ << ' ' << to_ << " \n";
}
