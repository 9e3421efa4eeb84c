#include "objects/chromix/cdt_result_queue.h"

#include <iterator>

void CdtResultQueue::Push(const CdtResults& record) {
  if (records_.size() < 2) {
    records_.push_front(record);
    return;
  }
  // The oldest record's node becomes the newest: a full channel allocates no more per frame.
  records_.splice(records_.begin(), records_, std::prev(records_.end()));
  records_.front() = record;
}

void CdtResultQueue::PushReply(const CdtResults& record) { records_.push_front(record); }

const CdtResults* CdtResultQueue::Newest() const {
  return records_.empty() ? nullptr : &records_.front();
}

bool CdtResultQueue::TakeReply(const OServiceEntry& entry, CdtResults* out) {
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->requester == entry) {
      *out = *it;
      records_.erase(it);
      return true;
    }
  }
  return false;
}

void CdtResultQueue::SendNewest(OSubject& subject, const OObserverInfo& observer) const {
  const CdtResults* newest = Newest();
  if (newest == nullptr) return;
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject.SetData(observer, newest, sizeof *newest);
  (void)subject.NotifyObserver(observer);
}

void CdtResultQueue::SendReplyTo(OSubject& subject, const OObserverInfo& observer,
                                 const OServiceEntry& entry) {
  CdtResults reply;
  if (!TakeReply(entry, &reply)) return;
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject.SetData(observer, &reply, sizeof reply);
  (void)subject.NotifyObserver(observer);
}
