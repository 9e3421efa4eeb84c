// Records of a network's DataBase: what the engines told about each posture and motion.
#pragma once

#include <cstdint>
#include <ostream>

#include "objects/kinex/model/model_name.h"
#include "objects/kinex/model/network_types.h"
#include "runtime/types.h"

inline constexpr int32_t kUnspecifiedPostureParam = INT32_MIN;  // 0x80000000: left open

// The records are plain copyable values: their fields are public, and each field also has a
// reading accessor.

// A number and a name. Names are cut to 32 characters and the rest of the field is zeroed.
struct NamedID {
  uint32_t id = kInvalidID;
  ModelName name = {};

  NamedID() = default;
  explicit NamedID(const char* text) { SetName(text); }
  explicit NamedID(uint32_t number) : id(number) {}

  bool operator==(const NamedID&) const = default;

  uint32_t ID() const { return id; }
  const char* Name() const { return name; }
  void SetName(const char* text) { CopyKinexName(name, text); }
  void Print(std::ostream& os) const;
};

// A posture and the three parameters it was registered with.
struct NodeData : NamedID {
  int32_t params[3] = {kUnspecifiedPostureParam, kUnspecifiedPostureParam,
                       kUnspecifiedPostureParam};

  NodeData() = default;
  explicit NodeData(const char* text) : NamedID(text) {}

  bool operator==(const NodeData&) const = default;

  const int32_t* Params() const { return params; }
  void SetParams(int32_t p0, int32_t p1, int32_t p2) {
    params[0] = p0;
    params[1] = p1;
    params[2] = p2;
  }
  void SetParams(const int32_t (&values)[3]) { SetParams(values[0], values[1], values[2]); }
  void Print(std::ostream& os) const;
};

// A motion: its start and end posture names, the engine entry that runs it, and the parameters of
// both postures.
struct ArcData : NamedID {
  ModelName from = {};
  ModelName to = {};
  OServiceEntry engineEntry{-1, -1};
  int32_t fromParams[3] = {kUnspecifiedPostureParam, kUnspecifiedPostureParam,
                           kUnspecifiedPostureParam};
  int32_t toParams[3] = {kUnspecifiedPostureParam, kUnspecifiedPostureParam,
                         kUnspecifiedPostureParam};

  ArcData() = default;
  explicit ArcData(uint32_t number) : NamedID(number) {}
  ArcData(const char* text, const char* start, const char* end, const OServiceEntry& engine);
  ArcData(const char* text, const char* start, const char* end, const int32_t (&startParams)[3],
          const int32_t (&endParams)[3], const OServiceEntry& engine);

  bool operator==(const ArcData&) const = default;

  // Replaces name, postures and engine entry; the id and the parameters stay.
  void Set(const char* text, const char* start, const char* end, const OServiceEntry& engine);

  const char* From() const { return from; }
  const char* To() const { return to; }
  const OServiceEntry& EngineEntry() const { return engineEntry; }
  const int32_t* FromParams() const { return fromParams; }
  const int32_t* ToParams() const { return toParams; }
  void Print(std::ostream& os) const;
};
