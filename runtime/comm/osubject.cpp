/*
 * Moves region references from the application to connected observers and takes them back.
 * ControlHandler creates or removes a record per observer; SetData puts a region, with one added
 * reference, in that record's buffer, and NotifyObserver closes the open unit with a separator.
 * SendNotify runs after a unit closes or an observer asserts ready, and packs closed units into
 * one of two message objects shared by all observers. The buffer's reference then passes, without
 * a new count, to the record's sent list (2.2) or to lockedRegions_ (1.0), where ReadyHandler
 * finds and drops it. Ready entry and sizes must be set before the first observer connects.
 */
#include "runtime/comm/osubject.h"

#include <algorithm>
#include <cstring>

#include "runtime/comm/diag.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/selfcall/self_invoke.h"

// An all-ones address marks the end of a unit inside a buffer of region pointers. It is only
// compared, so code that walks a buffer must test for it before using an entry as a region.
RCRegion* const OSubject::kSeparator = reinterpret_cast<RCRegion*>(~uintptr_t{0});

namespace {

bool IsSelfCommand(int32_t command) {
  return command == objcommCMD_ADD_SELF || command == objcommCMD_REMOVE_SELF;
}

// Lets callers release a range of buffer entries without sorting out separators and empty slots
// first.
void Release(RCRegion* entry) {
  if (entry != nullptr && entry != OSubject::kSeparator) entry->RemoveReference();
}

}  // namespace

OSubject::OSubject() { notifyMessage_.subject = notifyMessageV10_.subject = readyEntry_; }

// The queued entries never left this object and are released with it. A region sent and not yet
// handed back (to a 2.2 observer, or locked for a 2.1 or removed one) may still be read by the
// observer's object: its reference stays taken, so that its block is never reused.
OSubject::~OSubject() {
  // The record is owned through a plain pointer in the list, so it has to be deleted here; its
  // queue is cleared first because ClearBuffer reads the record.
  for (OObserverInfo& info : observers_) {
    ClearBuffer(info);
    delete &info.Record();
  }
}

// Prints the refusal itself, so a setter only has to return the status. Capacity is computed once,
// when an observer is added, so a later change of sizes would not reach existing buffers.
bool OSubject::ConfigurationLocked(const char* method) const {
  if (observers_.empty()) return false;
  qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::" << method
              << "()\n\tCannot set entry after connection is established.\n";
  return true;
}

OStatus OSubject::SetReadyEntry(const OServiceEntry& entry) {
  if (ConfigurationLocked("SetReadyEntry")) return oAFTER_CONNECTION;
  // Both outgoing messages hold their own copy of the entry; the three must change together or
  // observers would be told a stale subject.
  readyEntry_ = notifyMessage_.subject = notifyMessageV10_.subject = entry;
  return oSUCCESS;
}

OStatus OSubject::SetBufferSize(unsigned int n) {
  if (ConfigurationLocked("SetBufferSize")) return oAFTER_CONNECTION;
  bufferSize_ = n;
  return oSUCCESS;
}

OStatus OSubject::SetNotifyUnitSize(unsigned int n) {
  if (ConfigurationLocked("SetNotifyUnitSize")) return oAFTER_CONNECTION;
  notifyUnitSize_ = n;
  return oSUCCESS;
}

// ---- connection control -----------------------------------------------------------------------

// Control and ready messages name the observer they speak for; only that observer may send them.
// Self-call commands must come through this object's own mailbox.
bool OSubject::SenderIsObserver(const OControlMessage& message, const char* method) const {
  OServiceEntry sender{-1, -1};
  bool ok;
  // A self command is checked against the pending self call instead of the invocation's sender,
  // and the observer it names must belong to this same object.
  if (message.type == objcommCONTROL && IsSelfCommand(message.command)) {
    sender = readyEntry_;
    ok = SelfCallPending() && message.observer.oid == readyEntry_.oid;
  } else {
    // Only the object id is compared, so a message may name any entry of the object that sent it.
    ok = SenderOfInvocation(&sender) == oSUCCESS && sender.oid == message.observer.oid;
  }
  if (!ok) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::" << method << "()\n\tSender " << sender
                << " is not the observer " << message.observer << "\n";
  }
  return ok;
}

OStatus OSubject::ControlHandler(const OControlMessage& message, unsigned long userResult,
                                 size_t size) {
  // The type field has to be present before it can be read. The full length is checked only after
  // the type, so an obsolete message of another length still gets the version diagnostic.
  if (size < sizeof(int32_t)) return oWRONG_MESSAGE;
  if (message.type == objcommCONTROL_V21) {
    qbx::Diag() << "OSubject" << readyEntry_
                << "::ControlHandler()\n\tVersion mismatch : libObjectComm 2.1 is obsolete.\n"
                   "\tPlease use version 2.2 or lator.\n";
    return oWRONG_MESSAGE;
  }
  if (message.type != objcommCONTROL) {
    qbx::Diag() << "Fatal Error ! OSubject" << readyEntry_
                << "::ControlHandler()\n\tWrong Message Type [" << message.type << "]\n";
    return oWRONG_MESSAGE;
  }
  if (size < sizeof(OControlMessage)) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::ControlHandler()\n\tMessage too short ["
                << size << "]\n";
    return oWRONG_MESSAGE;
  }

  // The route is fixed before the command is handled, so a refused self command is also answered
  // through the self-call path.
  const bool viaMailbox = IsSelfCommand(message.command) && SelfCallPending();
  OStatus status;
  // This test has to come before the sender check: the service manager is not the observer it
  // names, so SenderIsObserver would refuse it.
  if (FromServiceManagerForGoneObject(message)) {
    // A nonzero user result vetoes the removal here as well, and is passed on as the status.
    status =
        userResult != 0 ? static_cast<OStatus>(userResult) : RemoveObject(message.observer.oid);
  } else if (!SenderIsObserver(message, "ControlHandler")) {
    status = oREFUSED;
  } else {
    switch (message.command) {
      case objcommCMD_ADD:
      case objcommCMD_ADD_SELF: status = AddObserver_V22(message, userResult); break;
      case objcommCMD_ADD_V10: status = AddObserver_V10(message, userResult); break;
      case objcommCMD_REMOVE_V10:
      case objcommCMD_REMOVE:
      case objcommCMD_REMOVE_SELF: status = RemoveObserver(message, userResult); break;
      default: status = oUNKNOWN_COMMAND;
    }
  }

  // Refusals and unknown commands are answered too, with their status in the reply; only the
  // malformed messages rejected above return without one.
  OControlReplyMessage reply{objcommCONTROL_REPLY, status, readyEntry_, objcommVERSION22};
  OStatus error = viaMailbox ? ReplySelf(&reply, sizeof reply) : Reply(&reply, sizeof reply);
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_
                << "::ControlHandler()\n\tReply() failed. sError = " << error << "\n";
    // The reply's failure replaces the command's status, but the command's effect on the observer
    // list stands.
    return oREPLY_FAILED;
  }
  return status;
}

OStatus OSubject::AddObserver_V22(const OControlMessage& message, unsigned long userResult) {
  if (userResult != 0) {
    qbx::Diag() << "Warning ! OSubject" << readyEntry_
                << "ControlHandler()\n\tUser Method failed. Refusing connection\n";
    return static_cast<OStatus>(userResult);
  }
  // Room for the largest number of units, each with its data entries and a separator, but at least
  // 14 entries. With a unit size of 1, maxUnits 10 gives 10 * 2 = 20, while maxUnits 5 gives 10
  // and is raised to 14. The 64-bit arithmetic keeps large requests from wrapping to a small value
  // before AddRecord checks the limit.
  uint64_t capacity =
      bufferSize_ != 0
          ? bufferSize_
          : std::max<uint64_t>(uint64_t{message.maxUnits} * (uint64_t{notifyUnitSize_} + 1), 14);
  return AddRecord(message, message.minUnits, message.maxUnits, capacity, objcommVERSION22);
}

OStatus OSubject::AddObserver_V10(const OControlMessage& message, unsigned long userResult) {
  if (userResult != 0) {
    qbx::Diag() << "Warning ! OSubject" << readyEntry_
                << "ControlHandler()\n\tUser Method failed. Refusing connection\n";
    return static_cast<OStatus>(userResult);
  }
  // A 1.0 observer gets one unit per message: with both limits at 1, a closed unit is due at once,
  // and new data replaces a unit still waiting.
  return AddRecord(message, 1, 1, bufferSize_ != 0 ? bufferSize_ : 14, objcommVERSION10);
}

OStatus OSubject::AddRecord(const OControlMessage& message, uint32_t minUnits, uint32_t maxUnits,
                            uint64_t capacity, int32_t version) {
  // A buffer must hold at least one data entry and its separator, and no more than a sane amount.
  if (maxUnits == 0 || minUnits > maxUnits || capacity < 2 || capacity > kMaxCapacity) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_
                << "::ControlHandler()\n\tUnusable notify units: min " << minUnits << ", max "
                << maxUnits << ", buffer " << capacity << "\n";
    return oREFUSED;
  }
  // The record belongs to observers_ from the push below until RemoveObserver, RemoveObject or the
  // destructor deletes it.
  auto* record = new OObserverRecord();
  record->entry = message.observer;
  record->skip = message.skip;
  record->minUnits = minUnits;
  record->maxUnits = maxUnits;
  // The buffer gets its final size here, because Capacity() is the vector's size; `used` says how
  // many slots count.
  record->buffer.assign(capacity, nullptr);
  record->version = version;
  // New observers go to the front, so walks over the list meet the latest connection first.
  observers_.push_front(OObserverInfo(record));
  return oSUCCESS;
}

OStatus OSubject::RemoveObserver(const OControlMessage& message, unsigned long userResult) {
  if (userResult != 0) {
    qbx::Diag() << "Warning ! OSubject" << readyEntry_
                << "ControlHandler()\n\tUser Method failed. Refusing disconnection\n";
    return static_cast<OStatus>(userResult);
  }
  // An observer that is not registered is reported by findObserver, yet the remove still succeeds.
  auto it = findObserver(message.observer);
  if (it != observers_.end()) {
    // Queued data never left this object and is released; regions already sent may still be read
    // by the observer's object and stay referenced, held as locked for that observer so that the
    // object's death still releases them.
    OObserverRecord* record = &it->Record();
    ClearBuffer(*it);
    for (const OObserverRecord::Sent& sent : record->sent) {
      lockedRegions_.push_back({record->entry, sent.region});
    }
    // The list node holds only a pointer, so erasing it leaves the record alive; the saved pointer
    // is what frees it.
    observers_.erase(it);
    delete record;
  }
  return oSUCCESS;
}

// An object that died cannot remove its own observers; the service manager, which the kernel tells
// of every death, does it for the object with a remove naming that object.
bool OSubject::FromServiceManagerForGoneObject(const OControlMessage& message) const {
  if (message.command != objcommCMD_REMOVE) return false;
  OServiceEntry sender{-1, -1};
  // A sender that names itself is an ordinary remove and goes through the normal path.
  if (SenderOfInvocation(&sender) != oSUCCESS || sender.oid == -1 ||
      sender.oid == message.observer.oid) {
    return false;
  }
  // The manager is looked up by name for each such message, and a failed lookup means the remove
  // is not accepted as the manager's.
  OServiceEntry manager{-1, -1};
  return Find("OServiceManager", &manager) == oSUCCESS && manager.oid == sender.oid;
}

// Drops every observer record of a gone object. Its regions, queued or sent, are released: nobody
// will read them or hand them back.
OStatus OSubject::RemoveObject(OID oid) {
  for (auto it = observers_.begin(); it != observers_.end();) {
    OObserverRecord* record = &it->Record();
    // Matching on the object id alone catches every entry under which the object had connected.
    if (record->entry.oid != oid) {
      ++it;
      continue;
    }
    ClearBuffer(*it);
    ReleaseSent(*record);
    it = observers_.erase(it);
    delete record;
  }
  // A second pass is needed because regions sent to 1.0 observers, and those left by an earlier
  // RemoveObserver, are held here and not in a record.
  for (auto it = lockedRegions_.begin(); it != lockedRegions_.end();) {
    if (it->observer.oid != oid) {
      ++it;
      continue;
    }
    it->region->RemoveReference();
    it = lockedRegions_.erase(it);
  }
  return oSUCCESS;
}

void OSubject::ReleaseSent(OObserverRecord& record) {
  for (const OObserverRecord::Sent& sent : record.sent) sent.region->RemoveReference();
  record.sent.clear();
}

OSubject::ObserverIterator OSubject::findObserver(const OServiceEntry& observer) {
  // The whole entry must match, so two observers of one object stay distinct. A miss is printed
  // and gives end().
  auto it = std::find_if(observers_.begin(), observers_.end(),
                         [&](const OObserverInfo& info) { return info.Entry() == observer; });
  if (it == observers_.end()) {
    qbx::Diag() << "OSubject" << readyEntry_
                << "::findObserver()\n\tNo such observer registered: " << observer << "\n";
  }
  return it;
}

OSubject::ObserverConstIterator OSubject::findObserver(const OServiceEntry& observer) const {
  // The cast only shares the search: the other overload changes no member.
  return const_cast<OSubject*>(this)->findObserver(observer);
}

// ---- ready ------------------------------------------------------------------------------------

OStatus OSubject::ReadyHandler(const OReadyMessage& message, size_t size) {
  if (size < OReadyMessage::SizeFor(0) && size != SIZE_MAX) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::ReadyHandler()\n\tMessage too short ["
                << size << "]\n";
    return oWRONG_MESSAGE;
  }
  if (message.type == objcommREADY_V21) {
    qbx::Diag() << "OSubject" << readyEntry_
                << "::ReadyHandler()\n\tObjectComm version mismatch ! OObserver" << message.observer
                << " version 2.1 is connected to OSubject version 2.2.\n";
    return oWRONG_MESSAGE;
  }
  if (message.type != objcommREADY && message.type != objcommREADY_V10) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::ReadyHandler()\n\tWrong Message Type ["
                << message.type << "]\n";
    return oWRONG_MESSAGE;
  }
  const uint32_t n = message.numOfHandles;
  // The two versions return items of different sizes, so the length needed depends on the type.
  // When the caller gives no size, SIZE_MAX lets this comparison pass and only the item limit
  // applies.
  const size_t needed =
      message.type == objcommREADY ? OReadyMessage::SizeFor(n) : OReadyMessageV10::SizeFor(n);
  if (n > objcommMAX_ITEMS || needed > size) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_
                << "::ReadyHandler()\n\tToo many returned handles [" << n << "]\n";
    return oWRONG_MESSAGE;
  }
  OServiceEntry sender{-1, -1};
  if (SenderOfInvocation(&sender) != oSUCCESS || sender.oid != message.observer.oid) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::ReadyHandler()\n\tSender " << sender
                << " is not the observer " << message.observer << "\n";
    return oREFUSED;
  }
  if (message.type == objcommREADY) return ReadyHandler_V22(message);
  // The 1.0 message is read through the same bytes; the length check above already used its
  // layout.
  return ReadyHandler_V10(reinterpret_cast<const OReadyMessageV10&>(message));
}

// Shared first half of both ready handlers: it applies the command, then returns the record so the
// caller can take back regions. Any other command leaves the ready state alone and still lets
// regions be returned.
OObserverRecord* OSubject::ReadyRecord(const OServiceEntry& observer, int32_t command) {
  auto it = std::find_if(observers_.begin(), observers_.end(),
                         [&](const OObserverInfo& info) { return info.Entry() == observer; });
  if (it == observers_.end()) {
    qbx::Diag() << readyEntry_ << "Error:Cannot find Observer[" << observer << "] !!\n";
    return nullptr;
  }
  OObserverRecord& record = it->Record();
  if (command == objcommASSERT_READY) {
    // Must be set before SendNotify, which sends only at 1. If enough units wait, the send sets it
    // back to 0 before this method returns.
    record.ready = 1;
    // The ready handler answers for the ready alone; a failed send has printed its lines.
    (void)SendNotify(record);
  } else if (command == objcommDEASSERT_READY) {
    // At -1 SetData skips this observer, and what was queued is dropped. Regions already sent are
    // untouched, as the observer still has to return them.
    record.ready = -1;
    ClearBuffer(*it);
  }
  return &record;
}

OStatus OSubject::ReadyHandler_V22(const OReadyMessage& message) {
  OObserverRecord* record = ReadyRecord(message.observer, message.command);
  if (record == nullptr) return oUNKNOWN_OBSERVER;
  for (uint32_t i = 0; i < message.numOfHandles; ++i) {
    ORegionHandle handle = message.handles[i];
    // Searching only this observer's list keeps one observer from returning another's handle. A
    // handle repeated within the message fails the second time, since the first match was erased.
    auto it = std::find_if(record->sent.begin(), record->sent.end(),
                           [&](const OObserverRecord::Sent& s) { return s.handle == handle; });
    // NextHandle never issues 0. A bad handle is reported and skipped so that the rest of the
    // message still takes effect.
    if (handle == 0 || it == record->sent.end()) {
      qbx::Diag() << "ReadyHandler::Recceived invalid returned data.\n";
      continue;
    }
    // The pointer is copied out first because the erase invalidates the iterator.
    RCRegion* region = it->region;
    record->sent.erase(it);
    region->RemoveReference();
  }
  return oSUCCESS;
}

OStatus OSubject::ReadyHandler_V10(const OReadyMessageV10& message) {
  OObserverRecord* record = ReadyRecord(message.observer, message.command);
  if (record == nullptr) return oUNKNOWN_OBSERVER;
  for (uint32_t i = 0; i < message.numOfHandles; ++i) {
    const OMemoryLocator& pair = message.returned[i];
    if (pair.memID == -1 && pair.offset == 0xFFFFFFFFu) {
      qbx::Diag() << "Error ! OSubject" << readyEntry_
                  << "::ReadyHandler()\n\tInvalid unlock information from observer\n";
      continue;
    }
    // A 1.0 observer names a region by its location, not by a handle. A region sent twice has two
    // entries here, and each return removes one.
    auto it = FindRegion(message.observer, pair.memID, pair.offset);
    if (it == lockedRegions_.end()) {
      qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::ReadyHandlerV10()\n\tUnknow region("
                  << pair.memID << ", " << pair.offset << ")\n";
      continue;
    }
    RCRegion* region = it->region;
    lockedRegions_.erase(it);
    region->RemoveReference();
  }
  return oSUCCESS;
}

std::list<OSubject::Locked>::iterator OSubject::FindRegion(const OServiceEntry& observer,
                                                           int32_t memID, uint32_t offset) {
  return std::find_if(lockedRegions_.begin(), lockedRegions_.end(), [&](const Locked& l) {
    return l.observer == observer && l.region->MemID() == memID && l.region->Offset() == offset;
  });
}

// ---- data -------------------------------------------------------------------------------------

OStatus OSubject::SetData(const OObserverInfo& info, RCRegion* region) {
  // Queues one region for one observer, making room by dropping the oldest data when the buffer or
  // the unit limit is full.
  if (region == nullptr) return oFAIL;
  OObserverRecord& r = info.Record();
  // Data an observer does not take is no error. With skip 2, skipCount runs 0, 1, 2 over
  // successive notifies, so only data set in every third cycle is queued.
  if (!r.TakesNextData()) return oSUCCESS;

  const uint32_t capacity = r.Capacity();
  // `units` counts closed units, so new data may only join or start a unit while it is below the
  // limit. The `+ 1` keeps a slot for the separator: with capacity 14, data goes in at used 12,
  // filling index 12, but not at used 13.
  if (r.units < r.maxUnits && r.used + 1 < capacity) {
    r.buffer[r.used++] = region;
    region->AddReference();
    return oSUCCESS;
  }

  // The status stays success when maxUnits closed units wait: the oldest is then simply replaced
  // by newer data. Below that limit the buffer itself ran out, and the status tells which limit
  // was missed.
  OStatus status = oSUCCESS;
  if (r.units < r.minUnits) {
    status = oDROPPED_BEFORE_MIN;
    qbx::Diag() << "Fatal Error: Data thrown away before reaching minimum size.\n\tSetData("
                << r.entry << ")\n";
  } else if (r.units < r.maxUnits) {
    status = oDROPPED_BEFORE_MAX;
    qbx::Diag() << "Error: Data is thrown away before reaching maximum size.\n\tSetData(" << r.entry
                << ")\n";
  }

  // Drop the oldest closed unit, or with none closed the oldest entry.
  uint32_t drop = 0;
  // With maxUnits 2 and the buffer holding a, separator, b, separator, setting c releases a, drops
  // two entries and leaves b, separator, c with units at 1. Dropping whole units keeps the unit
  // count equal to the separators in the buffer.
  if (r.units > 0) {
    while (r.buffer[drop] != kSeparator) Release(r.buffer[drop++]);
    ++drop;  // its separator
    --r.units;
  } else if (r.used > 0) {
    Release(r.buffer[drop++]);
  }
  // The ranges can overlap; a forward copy is right because the destination starts before the
  // source.
  std::copy(r.buffer.begin() + drop, r.buffer.begin() + r.used, r.buffer.begin());
  r.used -= drop;
  if (r.used + 1 < capacity) {
    r.buffer[r.used++] = region;
    region->AddReference();
  }
  return status;
}

template <typename Fn>
OStatus OSubject::ForObserver(const OServiceEntry& observer, Fn fn) {
  auto it = findObserver(observer);
  return it == observers_.end() ? oNOT_CONNECTED : fn(*it);
}

template <typename Fn>
OStatus OSubject::ForEachObserver(Fn fn) {
  OStatus last = oSUCCESS;
  for (OObserverInfo& info : observers_) {
    OStatus status = fn(info);
    if (status != oSUCCESS) last = status;
  }
  return last;
}

OStatus OSubject::SetData(RCRegion* region) {
  return ForEachObserver([&](OObserverInfo& info) { return SetData(info, region); });
}

OStatus OSubject::SetData(const OServiceEntry& observer, RCRegion* region) {
  return ForObserver(observer, [&](OObserverInfo& info) { return SetData(info, region); });
}

// Copies the bytes into a new shared block. The buffer takes its own reference on the region, so
// the entry does not depend on the local pointer.
OStatus OSubject::SetData(const OObserverInfo& info, const void* data, unsigned int size) {
  OShmPtr<char> block;
  block.Allocate(static_cast<int>(size));
  if (block.Base() == nullptr) return oFAIL;
  std::memcpy(block.Base(), data, size);
  return SetData(info, block.Region());
}

// Each observer gets its own block and copy; the overloads taking a region or shared pointer queue
// one region for all.
OStatus OSubject::SetData(const void* data, unsigned int size) {
  return ForEachObserver([&](OObserverInfo& info) { return SetData(info, data, size); });
}

OStatus OSubject::SetData(const OServiceEntry& observer, const void* data, unsigned int size) {
  return ForObserver(observer, [&](OObserverInfo& info) { return SetData(info, data, size); });
}

OStatus OSubject::SetData(const OShmPtrBase& pointer) { return SetData(pointer.Region()); }

OStatus OSubject::SetData(const OObserverInfo& info, const OShmPtrBase& pointer) {
  return SetData(info, pointer.Region());
}

OStatus OSubject::SetData(const OServiceEntry& observer, const OShmPtrBase& pointer) {
  return SetData(observer, pointer.Region());
}

OStatus OSubject::NotifyObserver(const OObserverInfo& info) {
  OObserverRecord& r = info.Record();
  // The cycle advances before the empty check, so a notify counts towards the skip even when this
  // observer had nothing queued.
  r.skipCount = r.skipCount < r.skip ? r.skipCount + 1 : 0;
  // Without data since the last separator there is no open unit. Closing one anyway would create
  // an empty unit and use a slot SetData had not reserved.
  if (r.used == 0 || r.buffer[r.used - 1] == kSeparator) return oSUCCESS;
  r.buffer[r.used++] = kSeparator;
  ++r.units;
  return SendNotify(r);
}

OStatus OSubject::NotifyObserver(const OServiceEntry& observer) {
  return ForObserver(observer, [&](OObserverInfo& info) { return NotifyObserver(info); });
}

OStatus OSubject::NotifyObservers() {
  return ForEachObserver([&](OObserverInfo& info) { return NotifyObserver(info); });
}

// ---- sending ----------------------------------------------------------------------------------

OStatus OSubject::SendNotify(OObserverRecord& record) {
  // Waiting is a success: the units stay queued until a later notify or ready assert. The `used`
  // test matters when minUnits is 0, which AddRecord accepts.
  if (record.ready != 1 || record.units < record.minUnits || record.used == 0) return oSUCCESS;
  return record.version == objcommVERSION22 ? SendNotifyV22(record) : SendNotifyV10(record);
}

template <typename WriteItem>
uint32_t OSubject::PackUnits(OObserverRecord& r, WriteItem write) {
  uint32_t items = 0;
  uint32_t units = 0;
  uint32_t pos = 0;
  for (uint32_t u = 0; u < r.units; ++u) {
    uint32_t end = pos;
    while (r.buffer[end] != kSeparator) ++end;
    const uint32_t count = end - pos;
    // A unit is sent whole or not at all. With units of 5, 5 and 5 items, the third would make 15,
    // so two units go out with 10 items and the third waits.
    if (items + count >= objcommMAX_ITEMS + 1) break;
    // Separators are not written, and the callback takes over the buffer's reference to each
    // region.
    for (uint32_t i = pos; i < end; ++i) write(r.buffer[i]);
    items += count;
    ++units;
    pos = end + 1;
  }
  if (units > 0) {
    // Everything after the last packed separator moves down, including a unit still open. In the
    // example pos is 12, so `used` falls from 18 to 6. The caller still has to subtract the
    // returned count from `units`.
    std::copy(r.buffer.begin() + pos, r.buffer.begin() + r.used, r.buffer.begin());
    r.used -= pos;
  }
  return units;
}

ORegionHandle OSubject::NextHandle() {
  // Zero is stepped over when the counter wraps, because ReadyHandler_V22 treats it as invalid.
  if (++lastHandle_ == 0) ++lastHandle_;
  return lastHandle_;
}

OStatus OSubject::SendNotifyV22(OObserverRecord& r) {
  // The message is shared by all observers, so items from the previous send must go first.
  notifyMessage_.Clear();
  // A count, not an iterator, marks where this send begins, since push_back may reallocate the
  // vector.
  const size_t sentBefore = r.sent.size();
  uint32_t units = PackUnits(r, [&](RCRegion* region) {
    ORegionHandle handle = NextHandle();
    notifyMessage_.Write(handle, *region);
    r.sent.push_back({handle, region});
  });
  // Nothing is packed when, for example, minUnits is 0 and only an open unit waits. The observer
  // then stays ready for the next notify.
  if (units == 0) return oSUCCESS;
  // The narrowing loses nothing: each closed unit has at least one item, so the item limit also
  // bounds the units.
  notifyMessage_.numOfNotify = static_cast<uint16_t>(units);

  OStatus error = Send(r.entry, &notifyMessage_, notifyMessage_.GetSizeOfMessage());
  // Done whatever Send returned: the packed units have left the buffer, so `units` must drop with
  // them, and after a failure too the observer has to assert ready again.
  r.ready = 0;
  r.units -= units;
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::SendNotify()\n\tSend() failed.[" << error
                << "]\n";
    // The message never left: no observer will hand these regions back, so their references
    // go now instead of staying taken for good.
    for (auto it = r.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore); it != r.sent.end();
         ++it) {
      it->region->RemoveReference();
    }
    r.sent.resize(sentBefore);
    return oFAIL;
  }
  return oSUCCESS;
}

OStatus OSubject::SendNotifyV10(OObserverRecord& r) {
  notifyMessageV10_.ClearData();
  const size_t lockedBefore = lockedRegions_.size();
  uint32_t units = PackUnits(r, [&](RCRegion* region) {
    // Thirteen reference items fill 156 of the 236 bytes: packing stops before the message is full.
    (void)notifyMessageV10_.SetData(OMemoryLocator{region->MemID(), region->Offset()});
    // Kept outside the record, so these entries already outlive a RemoveObserver.
    lockedRegions_.push_back({r.entry, region});
  });
  if (units == 0) return oSUCCESS;

  OStatus error = Send(r.entry, &notifyMessageV10_, notifyMessageV10_.GetSizeOfMessage());
  r.ready = 0;
  r.units -= units;
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OSubject" << readyEntry_ << "::SendNotify()\n\tSend() failed.[" << error
                << "]\n";
    // New locks are appended at the end, so everything past the earlier count belongs to this
    // failed send.
    auto first = std::next(lockedRegions_.begin(), static_cast<std::ptrdiff_t>(lockedBefore));
    for (auto it = first; it != lockedRegions_.end(); ++it) it->region->RemoveReference();
    lockedRegions_.erase(first, lockedRegions_.end());
    return oFAIL;
  }
  return oSUCCESS;
}

// ---- queries and maintenance ------------------------------------------------------------------

int OSubject::IsAllReady() const {
  // Deasserted observers neither count nor block: states 1, 1, -1 give 2, while 1, 0 gives 0. With
  // none connected, or all deasserted, the result is also 0.
  if (observers_.empty()) return 0;
  int ready = 0;
  for (const OObserverInfo& info : observers_) {
    if (info.Ready() == 0) return 0;
    if (info.Ready() == 1) ++ready;
  }
  return ready;
}

int OSubject::IsAnyReady() const {
  return static_cast<int>(
      std::count_if(observers_.begin(), observers_.end(),
                    [](const OObserverInfo& info) { return info.Ready() == 1; }));
}

bool OSubject::IsReady(const OServiceEntry& observer) const { return ReadyStatus(observer) == 1; }

int OSubject::ReadyStatus(const OServiceEntry& observer) const {
  auto it = findObserver(observer);
  // An unknown observer gives the same 0 as a connected one that has not asserted ready.
  return it == observers_.end() ? 0 : it->Ready();
}

int OSubject::RemainBuffer(const OObserverInfo& info) const {
  const OObserverRecord& r = info.Record();
  // Matches the test in SetData, which holds back a slot for the separator: an empty buffer of 14
  // has room for 13. Once a closing separator fills the last slot the result is -1, hence the
  // signed arithmetic.
  return static_cast<int>(r.Capacity()) - static_cast<int>(r.used) - 1;
}

int OSubject::RemainBuffer(const OServiceEntry& observer) const {
  auto it = findObserver(observer);
  return it == observers_.end() ? 0 : RemainBuffer(*it);
}

int OSubject::RemainBuffer() const {
  if (observers_.empty()) return 0;
  // The fullest buffer decides, as data set for all observers goes into each buffer that takes it.
  int least = RemainBuffer(observers_.front());
  for (const OObserverInfo& info : observers_) least = std::min(least, RemainBuffer(info));
  return least;
}

void OSubject::ClearBuffer(const OObserverInfo& info) {
  OObserverRecord& r = info.Record();
  // Stops at `used`, since slots beyond it can hold stale pointers left by earlier moves and
  // clears.
  for (uint32_t i = 0; i < r.used; ++i) Release(r.buffer[i]);
  // Both counts must be reset together, or PackUnits would look for separators that are no longer
  // there.
  r.units = r.used = 0;
}

OStatus OSubject::ClearBuffer(const OServiceEntry& observer) {
  return ForObserver(observer, [&](OObserverInfo& info) {
    ClearBuffer(info);
    return oSUCCESS;
  });
}

void OSubject::ClearBuffer() {
  for (OObserverInfo& info : observers_) ClearBuffer(info);
}
