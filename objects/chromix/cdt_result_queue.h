// CdtResultQueue: CdtResults records waiting for delivery, newest first. A channel's queue keeps
// its two newest results; the reply queue has no limit and gives each reply away once.
#pragma once

#include <list>

#include "objects/chromix/cdt_records.h"
#include "runtime/comm/osubject.h"

class CdtResultQueue {
 public:
  // Inserts at the front and keeps at most two records.
  void Push(const CdtResults& record);
  // Inserts at the front, no limit.
  void PushReply(const CdtResults& record);
  // Queues the front record for the observer and closes its unit; the record stays.
  void SendNewest(OSubject& subject, const OObserverInfo& observer) const;
  // The first record from the front addressed to `entry` is sent as by SendNewest and removed.
  void SendReplyTo(OSubject& subject, const OObserverInfo& observer, const OServiceEntry& entry);

  // The newest record, or null.
  const CdtResults* Newest() const;
  // Removes and gives back the first record from the front addressed to entry; false when none is.
  bool TakeReply(const OServiceEntry& entry, CdtResults* out);
  size_t Size() const { return records_.size(); }

 private:
  std::list<CdtResults> records_;
};
