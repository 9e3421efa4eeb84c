// OObserver: the receiving end of one service.
//
// The service manager's connect message names the subject; the observer adds itself there with a
// control message (directly through the self-call mailbox when the subject lives in this object)
// and records the subject's ready entry. Each notify message's regions are mapped once per object,
// wrapped in local records and kept in the data manager; a ready message hands back the handles of
// every received region the object no longer holds (13 at most per message).
//
// Statuses: 2 no such subject; 4 a connect message that did not come from the service manager, or
// a notify message that did not come from a connected subject (kNotFromSubject); 7 configuration
// after a connection exists; 12 wrong or malformed message; 13 ready send failed; 14 control send
// failed; 16 reply to the service manager failed; 17 control reply not received; 18 notify entry
// not set; 19 add refused by the subject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "runtime/comm/data_manager.h"
#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/shm/memory_map_agent.h"
#include "runtime/status.h"

struct OSubjectInfo {
  OServiceEntry readyEntry;    // the subject's ready entry from its control reply
  int32_t version;             // objcommVERSION22 or objcommVERSION10
  OServiceEntry controlEntry;  // the subject entry the connect message named
};

class OObserver {
 public:
  using SubjectIterator = std::list<OSubjectInfo>::iterator;
  using SubjectConstIterator = std::list<OSubjectInfo>::const_iterator;

  // NotifyHandler's status for a notification that no connected subject sent: nothing of it was
  // mapped or kept, so the object has nothing to read and no region to hand back.
  static constexpr OStatus kNotFromSubject = oREFUSED;

  OObserver();
  virtual ~OObserver();
  OObserver(const OObserver&) = delete;
  OObserver& operator=(const OObserver&) = delete;

  [[nodiscard]] OStatus SetNotifyEntry(const OServiceEntry& entry);
  const OServiceEntry& NotifyEntry() const { return notifyEntry_; }
  // Of every skip + 1 notify cycles the subject sends one; set before the connection is made.
  [[nodiscard]] OStatus SetSkip(uint32_t skip);

  // size: bytes received, when the caller knows them.
  [[nodiscard]] OStatus ConnectHandler(const OConnectMessage& message, unsigned long userResult,
                                       size_t size = SIZE_MAX);
  [[nodiscard]] OStatus NotifyHandler(const ONotifyMessage& message, ONotifyEvent* event,
                                      size_t size = SIZE_MAX);

  [[nodiscard]] OStatus SendReady(int command, const OServiceEntry& subject);
  [[nodiscard]] OStatus SendReady(int command, const OSubjectInfo& subject);
  [[nodiscard]] OStatus SendReadyAll(int command);

  int NumberOfSubjects() const { return static_cast<int>(subjects_.size()); }
  SubjectIterator findSubject(const OServiceEntry& readyEntry);
  SubjectConstIterator findSubject(const OServiceEntry& readyEntry) const;
  SubjectConstIterator begin() const { return subjects_.begin(); }
  SubjectConstIterator end() const { return subjects_.end(); }
  DataManager& Data() { return dataManager_; }

 private:
  bool FromServiceManager() const;
  bool FromConnectedSubject(const OServiceEntry& subject) const;
  [[nodiscard]] OStatus HandleAddObserver(const OConnectMessage& message);
  [[nodiscard]] OStatus HandleRemoveObserver(const OConnectMessage& message);
  [[nodiscard]] OStatus SendControlMessage(const OConnectMessage& message, int32_t command,
                                           OControlReplyMessage* reply);
  [[nodiscard]] OStatus SendSelfControlMessage(const OConnectMessage& message, int32_t command,
                                               OControlReplyMessage* reply);
  OControlMessage ControlMessage(const OConnectMessage& message, int32_t command) const;
  [[nodiscard]] OStatus NotifyHandlerV22(const ONotifyMessage& message, ONotifyEvent* event,
                                         size_t size);
  [[nodiscard]] OStatus NotifyHandlerV10(const ONotifyMessageV10& message, ONotifyEvent* event,
                                         size_t size);
  // Reads the old-format item at *cursor (at least 8 bytes of the area are left): a reference is
  // mapped, inline bytes are copied into a record of the object's own allocator; the record is
  // registered and the cursor moved past the item. An unknown kind gives no record and leaves the
  // cursor. 12 for an item that runs past the area.
  [[nodiscard]] OStatus ExtractRegisterData(const ONotifyMessageV10& message, uint32_t* cursor,
                                            RCRegion** region, bool* refused);
  // A local record of received data; without a base when the region cannot be mapped or the data
  // do not lie inside it.
  RCRegion* MapItem(int32_t memID, uint32_t offset, uint32_t size, bool* refused);
  [[nodiscard]] OStatus SendReadyV22(int command, const OSubjectInfo& subject);
  [[nodiscard]] OStatus SendReadyV10(int command, const OSubjectInfo& subject);

  OServiceEntry notifyEntry_{-1, -1};
  uint32_t skip_ = 0;
  uint32_t minUnits_ = 1;
  uint32_t maxUnits_ = 1;
  std::list<OSubjectInfo> subjects_;
  DataManager dataManager_;
  MemoryMapAgent mapAgent_;
  OReadyMessage readyMessage_;
  OReadyMessageV10 readyMessageV10_;
};

// A ready for the callers that go on whether or not it went: one that cannot be sent has printed
// why ("Sending Ready failed"), and with no subject connected there is none to send, so the status
// tells them nothing more. The first form goes to every connected subject, the second to one.
inline void SendReadyBestEffort(OObserver& observer, int command) {
  (void)observer.SendReadyAll(command);
}
inline void SendReadyBestEffort(OObserver& observer, int command, const OServiceEntry& subject) {
  (void)observer.SendReady(command, subject);
}
