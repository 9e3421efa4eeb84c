#include "services/vr/async_req_id_manager.h"

OAsyncReqIDManager::OAsyncReqIDManager() {
  for (int i = 0; i < kAsyncIDCount; ++i)
    free_.PushBack(kFirstAsyncID + static_cast<AsyncReqID>(i));
}

AsyncReqID OAsyncReqIDManager::Allocate() {
  if (free_.Empty()) return kNoAsyncID;
  AsyncReqID id = free_.Front();
  free_.PopFront();
  used_.PushBack(id);
  return id;
}

OStatus OAsyncReqIDManager::Free(AsyncReqID id) {
  for (auto it = used_.Begin(); it != used_.End(); ++it) {
    if (*it == id) {
      used_.Erase(it);
      free_.PushBack(id);
      return oSUCCESS;
    }
  }
  return oASYNC_ID_NOT_IN_USE;
}
