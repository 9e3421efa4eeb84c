// Records of a network's DataBase: what the engines told about each posture and motion.
#pragma once

#include <cstdint>
#include <ostream>

#include "objects/kinex/model/model_name.h"
#include "objects/kinex/model/network_types.h"
#include "runtime/types.h"

inline constexpr int32_t kUnspecifiedPostureParam = INT32_MIN;  // 0x80000000: left open

// A number and a name. Names are cut to 32 characters and the rest of the field is zeroed.
class NamedID {
 public:
  NamedID() = default;
  explicit NamedID(const char* name) { CopyModelName(name_, name); }
  explicit NamedID(uint32_t id) : id_(id) {}

  bool operator==(const NamedID&) const = default;

  uint32_t ID() const { return id_; }
  void SetID(uint32_t id) { id_ = id; }
  const char* Name() const { return name_; }
  void SetName(const char* name) { CopyModelName(name_, name); }
  void Print(std::ostream& os) const;

 private:
  uint32_t id_ = kInvalidID;
  ModelName name_ = {};
};

// A posture and the three parameters it was registered with.
class NodeData : public NamedID {
 public:
  NodeData() {
    SetParams(kUnspecifiedPostureParam, kUnspecifiedPostureParam, kUnspecifiedPostureParam);
  }
  explicit NodeData(const char* name) : NodeData() { SetName(name); }

  bool operator==(const NodeData&) const = default;

  const int32_t* Params() const { return params_; }
  void SetParams(int32_t p0, int32_t p1, int32_t p2) {
    params_[0] = p0;
    params_[1] = p1;
    params_[2] = p2;
  }
  void SetParams(const int32_t (&params)[3]) { SetParams(params[0], params[1], params[2]); }
  void Print(std::ostream& os) const;

 private:
  int32_t params_[3];
};

// A motion: its start and end posture names, the engine entry that runs it, and the parameters of
// both postures.
class ArcData : public NamedID {
 public:
  ArcData();
  explicit ArcData(uint32_t id);
  ArcData(const char* name, const char* from, const char* to, const OServiceEntry& engineEntry);
  ArcData(const char* name, const char* from, const char* to, const int32_t (&fromParams)[3],
          const int32_t (&toParams)[3], const OServiceEntry& engineEntry);

  bool operator==(const ArcData&) const = default;

  // Replaces name, postures and engine entry; the id and the parameters stay.
  void Set(const char* name, const char* from, const char* to, const OServiceEntry& engineEntry);

  const char* From() const { return from_; }
  const char* To() const { return to_; }
  const OServiceEntry& EngineEntry() const { return engineEntry_; }
  const int32_t* FromParams() const { return fromParams_; }
  const int32_t* ToParams() const { return toParams_; }
  void SetFromParams(const int32_t (&params)[3]);
  void SetToParams(const int32_t (&params)[3]);
  void Print(std::ostream& os) const;

 private:
  ModelName from_ = {};
  ModelName to_ = {};
  OServiceEntry engineEntry_{-1, -1};
  int32_t fromParams_[3];
  int32_t toParams_[3];
};
