#include "runtime/selfcall/self_invoke.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/object/library_static.h"

std::list<SelfReplyMsgInfo*> SelfReplyBuffer_ QBX_LIBRARY_STATIC;

namespace {

auto FindBox(SelfReplyMsgInfo* box) {
  return std::find(SelfReplyBuffer_.begin(), SelfReplyBuffer_.end(), box);
}

void FreeBox(SelfReplyMsgInfo* box) {
  if (box == nullptr) return;
  delete[] box->data;
  delete box;
}

void RemoveAndFree(std::list<SelfReplyMsgInfo*>::iterator it) {
  SelfReplyMsgInfo* box = *it;
  SelfReplyBuffer_.erase(it);
  FreeBox(box);
}

}  // namespace

OStatus SendSelfWithRBox(int selector, const void* message, size_t size, SelfReplyMsgInfo** box) {
  if (box == nullptr) return 5;
  auto* info = new (std::nothrow) SelfReplyMsgInfo();
  *box = info;
  ObjectEntryFunction entry = GetEntryBySelector(selector);
  if (entry == nullptr || info == nullptr) {
    delete info;
    *box = nullptr;
    return 16;
  }
  SelfReplyBuffer_.push_back(info);
  entry(size == 0 ? nullptr : const_cast<void*>(message));

  // A box abandoned while the entry ran was freed by its late answer.
  auto it = FindBox(info);
  if (it != SelfReplyBuffer_.end() && info->state != SelfReplyMsgInfo::kWaiting) return oSUCCESS;
  if (it != SelfReplyBuffer_.end()) RemoveAndFree(it);
  *box = nullptr;
  return 19;
}

OStatus ReplySelf(const void* reply, size_t size) {
  if (SelfReplyBuffer_.empty()) return 19;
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
      SelfReplyBuffer_.push_front(box);
      if (size == 0) {
        box->state = SelfReplyMsgInfo::kAnswered;
        return oSUCCESS;
      }
      box->data = new (std::nothrow) char[size];
      if (box->data == nullptr) {
        box->state = SelfReplyMsgInfo::kFailed;
        return 6;
      }
      std::memcpy(box->data, reply, size);
      box->size = static_cast<uint32_t>(size);
      box->state = SelfReplyMsgInfo::kAnswered;
      return oSUCCESS;
    }
    case SelfReplyMsgInfo::kAnswered:
    case SelfReplyMsgInfo::kFailed: return 19;
    case SelfReplyMsgInfo::kAbandoned: RemoveAndFree(last); return 18;
    default: RemoveAndFree(last); return oFAIL;
  }
}

OStatus ReceiveSelf(SelfReplyMsgInfo* box, void* buffer, size_t bufferSize, size_t* replySize) {
  auto it = FindBox(box);
  if (box == nullptr || it == SelfReplyBuffer_.end()) return 18;
  switch (box->state) {
    case SelfReplyMsgInfo::kAnswered:
      if (replySize != nullptr) *replySize = box->size;
      if (bufferSize != 0 && bufferSize < box->size) return 24;
      if (bufferSize != 0 && box->data != nullptr) std::memcpy(buffer, box->data, box->size);
      RemoveAndFree(it);
      return oSUCCESS;
    case SelfReplyMsgInfo::kWaiting: return 28;
    case SelfReplyMsgInfo::kAbandoned: return 18;
    case SelfReplyMsgInfo::kFailed: RemoveAndFree(it); return 23;
    default: return oFAIL;
  }
}

OStatus CleanSelfRBox(SelfReplyMsgInfo* box) {
  auto it = FindBox(box);
  if (box == nullptr || it == SelfReplyBuffer_.end()) return 18;
  switch (box->state) {
    case SelfReplyMsgInfo::kAnswered:
    case SelfReplyMsgInfo::kFailed: RemoveAndFree(it); return oSUCCESS;
    case SelfReplyMsgInfo::kWaiting:
      box->state = SelfReplyMsgInfo::kAbandoned;  // freed when the late answer comes
      return oSUCCESS;
    case SelfReplyMsgInfo::kAbandoned: return 18;
    default: return oFAIL;
  }
}

OStatus CallSelf(int selector, const void* message, size_t size, void* buffer, size_t bufferSize) {
  SelfReplyMsgInfo* box = nullptr;
  OStatus status = SendSelfWithRBox(selector, message, size, &box);
  if (status != oSUCCESS) return status;
  status = ReceiveSelf(box, buffer, bufferSize, nullptr);
  if (status == 24) CleanSelfRBox(box);
  return status;
}

bool SelfCallPending() {
  return !SelfReplyBuffer_.empty() && SelfReplyBuffer_.back() != nullptr &&
         SelfReplyBuffer_.back()->state == SelfReplyMsgInfo::kWaiting;
}
