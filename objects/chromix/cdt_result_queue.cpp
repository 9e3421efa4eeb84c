#include "objects/chromix/cdt_result_queue.h"

void CdtResultQueue::Push(const CdtResults& record) {
  records_.push_front(record);
  if (records_.size() >= 3) records_.pop_back();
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
  subject.SetData(observer, newest, sizeof *newest);
  subject.NotifyObserver(observer);
}

void CdtResultQueue::SendReplyTo(OSubject& subject, const OObserverInfo& observer,
                                 const OServiceEntry& entry) {
  CdtResults reply;
  if (!TakeReply(entry, &reply)) return;
  subject.SetData(observer, &reply, sizeof reply);
  subject.NotifyObserver(observer);
}
