// Events that the entry functions hand to an object's communication hooks.
#pragma once

#include "runtime/comm/messages.h"
#include "runtime/shm/rc_region.h"

// Carries one connect or disconnect request to the hook. The command is kept raw and sorted by the
// predicates: 0 is a connect, 1 or 2 a disconnect, and a value such as 3 answers false to both.
// The name is kept as a bare pointer, so the caller's buffer must outlive the event.
class OConnectEvent {
 public:
  OConnectEvent(int index, char* subjectName, unsigned long command)
      : index_(index), name_(subjectName), command_(command) {}
  int ObsIndex() const { return index_; }
  char* SubName() const { return name_; }
  bool IsConnect() const { return command_ == 0; }
  bool IsDisconnect() const { return command_ == 1 || command_ == 2; }

 private:
  int index_;
  char* name_;
  unsigned long command_;
};

class OControlEvent {
 public:
  // Without a sender, SenderID() yields {-1, -1}, the mark of an entry that is not set.
  OControlEvent(int index, char* subjectName, int command)
      : index_(index), sender_{-1, -1}, name_(subjectName), command_(command) {}
  OControlEvent(int index, const OServiceEntry& sender, char* subjectName, int command)
      : index_(index), sender_(sender), name_(subjectName), command_(command) {}
  int SbjIndex() const { return index_; }
  const OServiceEntry& SenderID() const { return sender_; }
  char* SubName() const { return name_; }
  int Command() const { return command_; }
  // Compare with the 2.1 command numbers only.
  bool IsAddObserver() const { return command_ == objcommCMD_ADD_V10; }
  bool IsRemoveObserver() const { return command_ == objcommCMD_REMOVE_V10; }

 private:
  int index_;
  OServiceEntry sender_;
  char* name_;
  int command_;
};

// A command of objcommREADY_UNSET (5), which a ready message starts with, satisfies neither
// predicate.
class OReadyEvent {
 public:
  OReadyEvent(int index, const OServiceEntry& sender, int command)
      : index_(index), sender_(sender), command_(command) {}
  int SbjIndex() const { return index_; }
  const OServiceEntry& SenderID() const { return sender_; }
  bool IsAssert() const { return command_ == objcommASSERT_READY; }
  bool IsDeassert() const { return command_ == objcommDEASSERT_READY; }

 private:
  int index_;
  OServiceEntry sender_;
  int command_;
};

class ONotifyEvent {
 public:
  // One slot more than the 13 items a notify message may carry, so indexes 0 to 12 from the
  // handlers fit.
  static constexpr int kMaxData = 14;

  explicit ONotifyEvent(int index = 0) : index_(index) {}

  int ObsIndex() const { return index_; }
  const OServiceEntry& SenderID() const { return sender_; }
  int Version() const { return version_; }
  int NumOfData() const { return numOfData_; }
  int NumOfNotify() const { return numOfNotify_; }

  // Base address of item i; null outside 0..numOfData-1 or when its region is released.
  void* Data(int i) const;
  // Base addresses of all items in one process-wide array, overwritten by the next call.
  void** Data() const;
  RCRegion* RCData(int i) const;

  // Filled by the observer's notify handler.
  void SetSender(const OServiceEntry& sender, int version, int numOfData, int numOfNotify) {
    // NumOfData() repeats the count given here, not the number of slots that SetData has filled.
    sender_ = sender;
    version_ = version;
    numOfData_ = numOfData;
    numOfNotify_ = numOfNotify;
  }
  // An index outside 0..13 is ignored. Only the pointer is stored, and the event does not release
  // the region.
  void SetData(int i, RCRegion* region) {
    if (i >= 0 && i < kMaxData) data_[i] = region;
  }

 private:
  int index_;
  OServiceEntry sender_{-1, -1};
  // Stays -1 until SetSender stores the protocol version, 4 or 1.
  int version_ = -1;
  int numOfData_ = 0;
  int numOfNotify_ = 0;
  RCRegion* data_[kMaxData] = {};
};
