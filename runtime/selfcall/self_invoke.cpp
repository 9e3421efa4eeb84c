/*
 * Lets an object call its own entries synchronously. SendSelfWithRBox queues a box and runs the
 * entry in place, the entry answers through ReplySelf, and ReceiveSelf copies the answer out and
 * frees the box, or CleanSelfRBox gives it up. They meet in one shared list, where ReplySelf
 * answers the last box. CallSelf makes the whole round trip.
 */
#include "runtime/selfcall/self_invoke.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/object/library_static.h"
#include "runtime/status.h"

std::list<SelfReplyMsgInfo*> SelfReplyBuffer_ QBX_LIBRARY_STATIC;

namespace {

// Compares addresses without reading the box, so callers can test that it is still listed before
// they touch its state.
auto FindBox(SelfReplyMsgInfo* box) {
  return std::find(SelfReplyBuffer_.begin(), SelfReplyBuffer_.end(), box);
}

void FreeBox(SelfReplyMsgInfo* box) {
  if (box == nullptr) return;
  delete[] box->data;
  delete box;
}

void RemoveAndFree(std::list<SelfReplyMsgInfo*>::iterator it) {
  // The pointer is taken out first, because erase invalidates the iterator.
  SelfReplyMsgInfo* box = *it;
  SelfReplyBuffer_.erase(it);
  FreeBox(box);
}

}  // namespace

OStatus SendSelfWithRBox(int selector, const void* message, size_t size, SelfReplyMsgInfo** box) {
  if (box == nullptr) return oNO_BOX_PLACE;
  auto* info = new (std::nothrow) SelfReplyMsgInfo();
  *box = info;
  ObjectEntryFunction entry = GetEntryBySelector(selector);
  // A missing entry and a failed allocation share this branch and status; deleting a null box does
  // nothing.
  if (entry == nullptr || info == nullptr) {
    delete info;
    *box = nullptr;
    return oNO_SELF_ENTRY;
  }
  // Must be queued before the entry runs, or ReplySelf would not find it.
  SelfReplyBuffer_.push_back(info);
  entry(size == 0 ? nullptr : const_cast<void*>(message));

  // A box abandoned while the entry ran was freed by its late answer.
  auto it = FindBox(info);
  // A kFailed box counts as success here; ReceiveSelf then reports the loss as oREPLY_LOST.
  if (it != SelfReplyBuffer_.end() && info->state != SelfReplyMsgInfo::kWaiting) return oSUCCESS;
  if (it != SelfReplyBuffer_.end()) RemoveAndFree(it);
  *box = nullptr;
  return oNO_ANSWER;
}

OStatus ReplySelf(const void* reply, size_t size) {
  if (SelfReplyBuffer_.empty()) return oNO_ANSWER;
  auto last = std::prev(SelfReplyBuffer_.end());
  SelfReplyMsgInfo* box = *last;
  if (box == nullptr) {
    SelfReplyBuffer_.erase(last);
    return oFAIL;
  }
  switch (box->state) {
    case SelfReplyMsgInfo::kWaiting: {
      // The answered box moves to the front so that an enclosing call's box becomes the last.
      SelfReplyBuffer_.erase(last);
      // If A's entry makes self-call B, the list is A, B; answering B turns it into B, A, and the
      // next ReplySelf reaches A.
      SelfReplyBuffer_.push_front(box);
      if (size == 0) {
        box->state = SelfReplyMsgInfo::kAnswered;
        return oSUCCESS;
      }
      box->data = new (std::nothrow) char[size];
      if (box->data == nullptr) {
        // The call still counts as answered, so a second ReplySelf cannot fill this box.
        box->state = SelfReplyMsgInfo::kFailed;
        return oNO_REPLY_MEMORY;
      }
      std::memcpy(box->data, reply, size);
      box->size = static_cast<uint32_t>(size);
      box->state = SelfReplyMsgInfo::kAnswered;
      return oSUCCESS;
    }
    case SelfReplyMsgInfo::kAnswered:
    case SelfReplyMsgInfo::kFailed: return oNO_ANSWER;
    case SelfReplyMsgInfo::kAbandoned: RemoveAndFree(last); return oNO_BOX;
    default: RemoveAndFree(last); return oFAIL;
  }
}

OStatus ReceiveSelf(SelfReplyMsgInfo* box, void* buffer, size_t bufferSize, size_t* replySize) {
  auto it = FindBox(box);
  if (box == nullptr || it == SelfReplyBuffer_.end()) return oNO_BOX;
  switch (box->state) {
    case SelfReplyMsgInfo::kAnswered:
      // The size is set before the buffer check: a 10-byte answer and a 4-byte buffer give 10 and
      // oBUFFER_TOO_SMALL, and the box stays for another try.
      if (replySize != nullptr) *replySize = box->size;
      if (bufferSize != 0 && bufferSize < box->size) return oBUFFER_TOO_SMALL;
      // A buffer size of 0 copies nothing, yet the box is freed below, so asking for the size this
      // way uses up the answer.
      if (bufferSize != 0 && box->data != nullptr) std::memcpy(buffer, box->data, box->size);
      RemoveAndFree(it);
      return oSUCCESS;
    case SelfReplyMsgInfo::kWaiting: return oNOT_ANSWERED_YET;
    case SelfReplyMsgInfo::kAbandoned: return oNO_BOX;
    case SelfReplyMsgInfo::kFailed: RemoveAndFree(it); return oREPLY_LOST;
    default: return oFAIL;
  }
}

OStatus CleanSelfRBox(SelfReplyMsgInfo* box) {
  auto it = FindBox(box);
  if (box == nullptr || it == SelfReplyBuffer_.end()) return oNO_BOX;
  switch (box->state) {
    case SelfReplyMsgInfo::kAnswered:
    case SelfReplyMsgInfo::kFailed: RemoveAndFree(it); return oSUCCESS;
    // The box stays listed, since the entry may still answer it and ReplySelf must find it.
    case SelfReplyMsgInfo::kWaiting:
      box->state = SelfReplyMsgInfo::kAbandoned;  // freed when the late answer comes
      return oSUCCESS;
    case SelfReplyMsgInfo::kAbandoned: return oNO_BOX;
    default: return oFAIL;
  }
}

OStatus CallSelf(int selector, const void* message, size_t size, void* buffer, size_t bufferSize) {
  SelfReplyMsgInfo* box = nullptr;
  OStatus status = SendSelfWithRBox(selector, message, size, &box);
  if (status != oSUCCESS) return status;
  // No size is asked for, so the caller of CallSelf is not told how long the answer was.
  status = ReceiveSelf(box, buffer, bufferSize, nullptr);
  // The caller learns the receive's status; cleaning a box that holds an answer cannot fail.
  if (status == oBUFFER_TOO_SMALL) (void)CleanSelfRBox(box);
  return status;
}

// Looking at the last box is enough, as answered ones move to the front.
bool SelfCallPending() {
  return !SelfReplyBuffer_.empty() && SelfReplyBuffer_.back() != nullptr &&
         SelfReplyBuffer_.back()->state == SelfReplyMsgInfo::kWaiting;
}
