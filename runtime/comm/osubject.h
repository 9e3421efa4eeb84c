// OSubject: the sending end of one service.
//
// Observers connect with control messages. The object queues data for them (SetData: one region
// reference per observer buffer entry) and closes notify units (NotifyObserver/NotifyObservers).
// A notify message of whole units goes to an observer only when it has asserted ready and enough
// units wait; the observer is then not ready until its next assert. Every region sent stays
// referenced here until that observer hands its handle back in a ready message; a handle is taken
// back only from the observer it was sent to, and only once. A remove sent by the service manager
// that names an observer of another object drops every observer of that object (it has died) with
// the regions it held.
//
// Statuses: 2 send failed; 4 observer not connected, or a message whose sender is not the observer
// it names, or an add whose unit limits cannot work; 6 ready from an unconnected observer; 7
// configuration after a connection exists; 12 wrong, old or malformed message; 16 reply failed;
// 23 unknown control command; 25/28 data dropped before the maximum/minimum number of units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "runtime/comm/messages.h"
#include "runtime/shm/oshm_ptr.h"
#include "runtime/status.h"

// One observer's connection record.
struct OObserverRecord {
  struct Sent {
    ORegionHandle handle;
    RCRegion* region;
  };

  OServiceEntry entry;  // the observer's notify entry
  uint32_t skip = 0;
  uint32_t minUnits = 1;
  uint32_t maxUnits = 1;
  int32_t ready = 0;  // 0 never asserted (or just sent to), 1 asserted, -1 deasserted
  uint32_t units = 0;
  uint32_t used = 0;
  uint32_t skipCount = 0;
  std::vector<RCRegion*> buffer;  // data entries and unit separators; size() is the capacity
  int32_t version = objcommVERSION22;
  std::vector<Sent> sent;  // regions sent and not yet handed back, with their handles

  uint32_t Capacity() const { return static_cast<uint32_t>(buffer.size()); }
  // Whether data set now reaches this observer: not deasserted, and its skip count picks this
  // notify cycle.
  bool TakesNextData() const { return ready != -1 && skipCount == skip; }
};

// Handle to one observer's connection record, as objects walk the observers.
class OObserverInfo {
 public:
  explicit OObserverInfo(OObserverRecord* record) : record_(record) {}
  const OServiceEntry& Entry() const { return record_->entry; }
  int32_t Ready() const { return record_->ready; }
  OObserverRecord& Record() const { return *record_; }

 private:
  OObserverRecord* record_;
};

class OSubject {
 public:
  using ObserverConstIterator = std::list<OObserverInfo>::const_iterator;
  // A buffer separator closes each notify unit.
  static RCRegion* const kSeparator;
  // The most buffer entries an observer may ask for.
  static constexpr uint64_t kMaxCapacity = 4096;

  OSubject();
  ~OSubject();
  OSubject(const OSubject&) = delete;
  OSubject& operator=(const OSubject&) = delete;

  [[nodiscard]] OStatus SetReadyEntry(const OServiceEntry& entry);
  [[nodiscard]] OStatus SetBufferSize(unsigned int n);
  [[nodiscard]] OStatus SetNotifyUnitSize(unsigned int n);
  const OServiceEntry& ReadyEntry() const { return readyEntry_; }

  // size: bytes received, when the caller knows them; checked against what the record needs.
  [[nodiscard]] OStatus ControlHandler(const OControlMessage& message, unsigned long userResult,
                                       size_t size = SIZE_MAX);
  [[nodiscard]] OStatus ReadyHandler(const OReadyMessage& message, size_t size = SIZE_MAX);

  [[nodiscard]] OStatus SetData(const OObserverInfo& info, RCRegion* region);
  [[nodiscard]] OStatus SetData(RCRegion* region);
  [[nodiscard]] OStatus SetData(const OServiceEntry& observer, RCRegion* region);
  [[nodiscard]] OStatus SetData(const OObserverInfo& info, const void* data, unsigned int size);
  [[nodiscard]] OStatus SetData(const void* data, unsigned int size);
  [[nodiscard]] OStatus SetData(const OServiceEntry& observer, const void* data, unsigned int size);
  [[nodiscard]] OStatus SetData(const OShmPtrBase& pointer);
  [[nodiscard]] OStatus SetData(const OObserverInfo& info, const OShmPtrBase& pointer);
  [[nodiscard]] OStatus SetData(const OServiceEntry& observer, const OShmPtrBase& pointer);
  [[nodiscard]] OStatus NotifyObserver(const OObserverInfo& info);
  [[nodiscard]] OStatus NotifyObserver(const OServiceEntry& observer);
  [[nodiscard]] OStatus NotifyObservers();

  int NumberOfObservers() const { return static_cast<int>(observers_.size()); }
  int IsAllReady() const;
  int IsAnyReady() const;
  bool IsReady(const OServiceEntry& observer) const;
  int ReadyStatus(const OServiceEntry& observer) const;
  int RemainBuffer(const OObserverInfo& info) const;
  int RemainBuffer(const OServiceEntry& observer) const;
  int RemainBuffer() const;

  void ClearBuffer(const OObserverInfo& info);
  [[nodiscard]] OStatus ClearBuffer(const OServiceEntry& observer);
  void ClearBuffer();

  ObserverConstIterator begin() const { return observers_.begin(); }
  ObserverConstIterator end() const { return observers_.end(); }
  ObserverConstIterator findObserver(const OServiceEntry& observer) const;

 private:
  struct Locked {
    OServiceEntry observer;
    RCRegion* region;
  };
  using ObserverIterator = std::list<OObserverInfo>::iterator;

  ObserverIterator findObserver(const OServiceEntry& observer);
  std::list<Locked>::iterator FindRegion(const OServiceEntry& observer, int32_t memID,
                                         uint32_t offset);
  bool ConfigurationLocked(const char* method) const;
  bool SenderIsObserver(const OControlMessage& message, const char* method) const;
  bool FromServiceManagerForGoneObject(const OControlMessage& message) const;
  [[nodiscard]] OStatus RemoveObject(OID oid);

  [[nodiscard]] OStatus AddObserver_V22(const OControlMessage& message, unsigned long userResult);
  [[nodiscard]] OStatus AddObserver_V10(const OControlMessage& message, unsigned long userResult);
  [[nodiscard]] OStatus AddRecord(const OControlMessage& message, uint32_t minUnits,
                                  uint32_t maxUnits, uint64_t capacity, int32_t version);
  [[nodiscard]] OStatus RemoveObserver(const OControlMessage& message, unsigned long userResult);
  [[nodiscard]] OStatus ReadyHandler_V22(const OReadyMessage& message);
  [[nodiscard]] OStatus ReadyHandler_V10(const OReadyMessageV10& message);
  OObserverRecord* ReadyRecord(const OServiceEntry& observer, int32_t command);

  [[nodiscard]] OStatus SendNotify(OObserverRecord& record);
  [[nodiscard]] OStatus SendNotifyV22(OObserverRecord& record);
  [[nodiscard]] OStatus SendNotifyV10(OObserverRecord& record);
  // Packs whole units from the oldest while the item count stays below 14; returns the units
  // packed and moves what was not packed to the front of the buffer.
  template <typename WriteItem>
  uint32_t PackUnits(OObserverRecord& record, WriteItem write);
  void ReleaseSent(OObserverRecord& record);
  ORegionHandle NextHandle();

  template <typename Fn>
  [[nodiscard]] OStatus ForObserver(const OServiceEntry& observer, Fn fn);
  template <typename Fn>
  [[nodiscard]] OStatus ForEachObserver(Fn fn);

  OServiceEntry readyEntry_{-1, -1};
  std::list<OObserverInfo> observers_;
  ONotifyMessage notifyMessage_;
  uint32_t bufferSize_ = 0;
  uint32_t notifyUnitSize_ = 1;
  std::list<Locked> lockedRegions_;
  ONotifyMessageV10 notifyMessageV10_;
  ORegionHandle lastHandle_ = 0;
};
