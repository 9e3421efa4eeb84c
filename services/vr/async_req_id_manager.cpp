#include "services/vr/async_req_id_manager.h"

OAsyncReqIDManager::OAsyncReqIDManager() {
  // The lists hold every id between them, so no push finds its list full and no pop its list empty.
  for (int i = 0; i < kAsyncIDCount; ++i)
    (void)free_.PushBack(kFirstAsyncID + static_cast<AsyncReqID>(i));
}

AsyncReqID OAsyncReqIDManager::Allocate() {
  if (free_.Empty()) return kNoAsyncID;
  AsyncReqID id = free_.Front();
  (void)free_.PopFront();
  (void)used_.PushBack(id);
  return id;
}

OStatus OAsyncReqIDManager::Free(AsyncReqID id) {
  for (auto it = used_.Begin(); it != used_.End(); ++it) {
    if (*it == id) {
      (void)used_.Erase(it);
      (void)free_.PushBack(id);
      return oSUCCESS;
    }
  }
  return oASYNC_ID_NOT_IN_USE;
}
