// NamedTable: records filed by name in byte order of their names, numbered 0, 1, 2, ... in order of
// first registration. A name registered again keeps its first number and its first record; nothing
// is ever removed. Lookups by number go through an index kept beside the map.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "objects/kinex/model/model_name.h"

template <typename Record>
class NamedTable {
 public:
  bool operator==(const NamedTable&) const = default;

  // Stores a copy of the record under its name with the next number, unless the name is known.
  // Returns the number filed under the name.
  uint32_t Add(const Record& record) {
    std::string key = ModelNameKey(record.Name());
    auto found = records_.find(key);
    if (found != records_.end()) return found->second.ID();
    Record stored = record;
    stored.id = nextID;
    records_.emplace(key, stored);
    keysByID_.push_back(key);
    return nextID++;
  }

  int GetID(const char* name, uint32_t& id) const {
    const Record* record = Find(name);
    if (record == nullptr) return 0;
    id = record->ID();
    return 1;
  }

  int GetName(uint32_t id, ModelName& name) const {
    const Record* record = FindByID(id);
    if (record == nullptr) return 0;
    CopyKinexName(name, record->Name());
    return 1;
  }

  void GetData(uint32_t id, Record& out) const {
    if (const Record* record = FindByID(id)) out = *record;
  }

  int Contains(const char* name) const { return Find(name) != nullptr ? 1 : 0; }
  int Exists(uint32_t id) const { return FindByID(id) != nullptr ? 1 : 0; }

  // The record under the name; a missing name gets a default record (empty name, no number).
  // The caller may renumber the record, so from here on lookups by number scan the table.
  Record& Entry(const char* name) {
    indexTrusted_ = false;
    return records_[ModelNameKey(name)];
  }

  int Size() const { return static_cast<int>(records_.size()); }

  void Print(std::ostream& os) const {
    for (const auto& [key, record] : records_) record.Print(os);
  }

 protected:
  const Record* Find(const char* name) const {
    auto found = records_.find(ModelNameKey(name));
    return found == records_.end() ? nullptr : &found->second;
  }

  // The first record in name order that carries the number. The index answers at once as long as
  // no record has been handed out for changing.
  const Record* FindByID(uint32_t id) const {
    if (indexTrusted_) {
      if (id >= keysByID_.size()) return nullptr;
      auto found = records_.find(keysByID_[id]);
      return found == records_.end() ? nullptr : &found->second;
    }
    for (const auto& [key, record] : records_) {
      if (record.ID() == id) return &record;
    }
    return nullptr;
  }

 private:
  std::map<std::string, Record> records_;
  uint32_t nextID = 0;                 // the number the next new name gets
  std::vector<std::string> keysByID_;  // name filed under each number handed out
  bool indexTrusted_ = true;
};
