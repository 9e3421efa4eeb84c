/*
 * Runs the observer's side of a connection from connect to disconnect. A connect message leads to
 * a control exchange with the subject, whose reply supplies the ready entry that later identifies
 * it in the subject list and in the data manager. Notify messages are checked for size and sender,
 * then turned into region records that go both to the event and to the data manager. Sending a
 * ready drains records from the data manager and returns them to the subject in the form its
 * protocol version expects. The notify entry and skip must therefore be set before the first
 * connection, because the subject learns them only from the control message.
 */
#include "runtime/comm/oobserver.h"

#include <algorithm>
#include <cstring>

#include "runtime/comm/diag.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/selfcall/self_invoke.h"

namespace {

// These are 16 and 20 bytes, the least that must have arrived before the counts in either header
// may be read.
constexpr size_t kNotifyHeaderSize = offsetof(ONotifyMessage, items);
constexpr size_t kNotifyV10HeaderSize = offsetof(ONotifyMessageV10, area);

}  // namespace

// Both ready messages are reused for every send, so they hold the same observer entry as
// notifyEntry_ from the start; SetNotifyEntry keeps the three equal.
OObserver::OObserver() { readyMessage_.observer = readyMessageV10_.observer = notifyEntry_; }

OObserver::~OObserver() { dataManager_.ClearAll(); }

OStatus OObserver::SetNotifyEntry(const OServiceEntry& entry) {
  // A connected subject already holds the old entry from its control message and would go on
  // sending there.
  if (!subjects_.empty()) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::SetNotify()\n\tCannot set entry after connection is established.\n";
    return oAFTER_CONNECTION;
  }
  notifyEntry_ = readyMessage_.observer = readyMessageV10_.observer = entry;
  return oSUCCESS;
}

OStatus OObserver::SetSkip(uint32_t skip) {
  // The skip count travels in the control message alone, so a later change would not reach a
  // connected subject.
  if (!subjects_.empty()) return oAFTER_CONNECTION;
  skip_ = skip;
  return oSUCCESS;
}

// ---- connection -------------------------------------------------------------------------------

// Only the service manager may tell an observer where to connect.
bool OObserver::FromServiceManager() const {
  // The lookup result is shared by all observers in the process. Once found it is kept; while it
  // is still {-1, -1}, each call tries again.
  static OServiceEntry manager{-1, -1};
  if (manager.oid == -1 && Find("OServiceManager", &manager) != oSUCCESS) manager = {-1, -1};
  OServiceEntry sender{-1, -1};
  // Only the object id is compared, so the message may come from any selector of the service
  // manager. If the manager was not found, the sender is not looked up and the diagnostic shows
  // {-1, -1}.
  bool ok =
      manager.oid != -1 && SenderOfInvocation(&sender) == oSUCCESS && sender.oid == manager.oid;
  if (!ok) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::ConnectHandler()\n\tConnect message not sent by the service manager: "
                << sender << "\n";
  }
  return ok;
}

OStatus OObserver::ConnectHandler(const OConnectMessage& message, unsigned long userResult,
                                  size_t size) {
  // The size is tested first so that the type is not read from a message that is too short. A
  // caller that does not know the size passes SIZE_MAX by default, which leaves only the type
  // check.
  if (size < sizeof(OConnectMessage) || message.type != objcommCONNECT) {
    qbx::Diag() << "Fatal Error ! OObserver" << notifyEntry_
                << "::ConnectHandler()\n\tWrong type of message\n";
    return oWRONG_MESSAGE;
  }
  // Without this entry the control message could not tell the subject where to send its
  // notifications.
  if (notifyEntry_.oid == -1 || notifyEntry_.selector == -1) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::ConnectHandler()\n\tNotifyEntry is not set yet.\n";
    return oNOTIFY_ENTRY_NOT_SET;
  }
  // Checked before the subject list is touched, so a refused message changes no connection.
  if (!FromServiceManager()) return oREFUSED;

  // The add's or the remove's own status is not the service manager's business: the reply carries
  // the connect hook's result alone, and a failure has printed its lines.
  if (message.command == objcommCMD_CONNECT) {
    // A nonzero result from the connect hook means no subject is added, yet the reply below still
    // goes out with that result.
    if (userResult == 0) (void)HandleAddObserver(message);
  } else if (message.command == objcommCMD_DISCONNECT) {
    // Disconnect matches on the control entry, since the connect message does not know the ready
    // entry. A subject that is not connected is skipped and the reply is still sent. Unlike
    // connect, the hook's result does not hold the removal back.
    auto it = std::find_if(subjects_.begin(), subjects_.end(), [&](const OSubjectInfo& s) {
      return s.controlEntry == message.subject;
    });
    if (it != subjects_.end()) (void)HandleRemoveObserver(message);
  }

  OStatusReplyMessage reply{objcommCONNECT_REPLY, static_cast<int32_t>(userResult)};
  if (Reply(&reply, sizeof reply) != oSUCCESS) {
    qbx::Diag() << "Fatal Error ! OObserver" << notifyEntry_
                << "::ConnectHandler()\n\tReply for ServiceManager failed.\n";
    return oREPLY_FAILED;
  }
  return oSUCCESS;
}

// Asks the subject to add this observer and records it only when the last reply has status 0. A
// subject in another object is first asked with the newer command; one in this object is asked
// through the self-call path.
OStatus OObserver::HandleAddObserver(const OConnectMessage& message) {
  // Status starts at 1, so a reply that does not overwrite it counts as a refusal.
  OControlReplyMessage reply{objcommCONTROL_REPLY, 1, {-1, -1}, 0};
  if (message.subject.oid != notifyEntry_.oid) {
    if (OStatus error = SendControlMessage(message, objcommCMD_ADD, &reply)) return error;
    // Version -1 marks a 2.1 subject, which uses other command numbers. The add is therefore
    // repeated as command 1 instead of 7, with the reply reset so that the first answer's status 0
    // cannot pass for the second's.
    if (reply.status == 0 && reply.version == -1) {
      reply = OControlReplyMessage{objcommCONTROL_REPLY, 1, {-1, -1}, 0};
      if (OStatus error = SendControlMessage(message, objcommCMD_ADD_V10, &reply)) return error;
    }
  } else {
    if (OStatus error = SendSelfControlMessage(message, objcommCMD_ADD_SELF, &reply)) return error;
  }
  if (reply.status != 0) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::ConnectHandler\n\tAddObserver refused by Subject. OStatus = " << reply.status
                << "\n";
    return oADD_REFUSED;
  }
  // Fixes the protocol for the life of the connection: it later selects the remove command and the
  // ready format. A reply version of -1 is stored as 1, anything else as 4.
  int32_t version = reply.version == -1 ? objcommVERSION10 : objcommVERSION22;
  subjects_.push_front(OSubjectInfo{reply.readyEntry, version, message.subject});
  return oSUCCESS;
}

// Sends the remove command and then forgets the subject. If the exchange itself fails, the
// function returns early and the subject stays in the list.
OStatus OObserver::HandleRemoveObserver(const OConnectMessage& message) {
  OControlReplyMessage reply{objcommCONTROL_REPLY, 1, {-1, -1}, 0};
  auto it = std::find_if(subjects_.begin(), subjects_.end(),
                         [&](const OSubjectInfo& s) { return s.controlEntry == message.subject; });
  if (it == subjects_.end()) return oNO_SUBJECT;
  OStatus error;
  if (message.subject.oid != notifyEntry_.oid) {
    int32_t command;
    // The remove must use the numbering that the subject understood at add time: 2 for a 2.1
    // subject, 8 for a 2.2 one.
    if (it->version == objcommVERSION10) {
      command = objcommCMD_REMOVE_V10;
    } else if (it->version == objcommVERSION22) {
      command = objcommCMD_REMOVE;
    } else {
      return oNO_SUBJECT;
    }
    error = SendControlMessage(message, command, &reply);
  } else {
    error = SendSelfControlMessage(message, objcommCMD_REMOVE_SELF, &reply);
  }
  if (error != oSUCCESS) return error;
  // An abnormal status is only reported; the subject answered, so the local connection is still
  // dropped below.
  if (reply.status != 0) {
    qbx::Diag() << "Error! OObserver" << notifyEntry_
                << "::ConnectHandler()\n\tRemoveObserver subject status abnormal.\n\tstatus = "
                << reply.status << "\n";
  }
  // Copied out first because erase destroys the list node, while Clear still needs the entry to
  // find the subject's records.
  OServiceEntry readyEntry = it->readyEntry;
  subjects_.erase(it);
  dataManager_.Clear(readyEntry);
  return reply.status;
}

OControlMessage OObserver::ControlMessage(const OConnectMessage& message, int32_t command) const {
  OControlMessage control;
  control.command = command;
  control.observer = notifyEntry_;
  control.skip = skip_;
  control.minUnits = minUnits_;
  control.maxUnits = maxUnits_;
  // At most 127 bytes are taken, so the terminator below always fits: a name that fills all 128
  // bytes without a null loses its last one.
  size_t length = strnlen(message.name, sizeof message.name - 1);
  std::memcpy(control.name, message.name, length);
  control.name[length] = '\0';
  return control;
}

// One request and one answer: the box filled in by the send is the one the reply is received from.
// The two failures return different statuses, so the caller can tell an unsent request from a
// missing reply. The reply's contents are left for the caller to judge.
OStatus OObserver::SendControlMessage(const OConnectMessage& message, int32_t command,
                                      OControlReplyMessage* reply) {
  OControlMessage control = ControlMessage(message, command);
  RBoxID box;
  OStatus error = SendWithRBox(message.subject, &control, sizeof control, &box);
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObsever" << notifyEntry_
                << "::ConnectHandler()\n\tSending ControlMessage failed. sError = " << error
                << "\n";
    return oCONTROL_NOT_SENT;
  }
  uint32_t received = 0;
  ReceiveDescriptor descriptor{15, 0, box};
  error = Receive(box, reply, sizeof *reply, &received, &descriptor);
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObsever" << notifyEntry_
                << "::ConnectHandler()\n\tReceive ControlReplyMessage failed. sError = " << error
                << "\n";
    return oNO_CONTROL_REPLY;
  }
  return oSUCCESS;
}

OStatus OObserver::SendSelfControlMessage(const OConnectMessage& message, int32_t command,
                                          OControlReplyMessage* reply) {
  OControlMessage control = ControlMessage(message, command);
  SelfReplyMsgInfo* box = nullptr;
  // Only the selector is passed, because the subject's object id is this object's own.
  OStatus error = SendSelfWithRBox(message.subject.selector, &control, sizeof control, &box);
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObsever" << notifyEntry_
                << "::ConnectHandler()\n\tSending ControlMessage myself failed. sError = " << error
                << "\n";
    return oCONTROL_NOT_SENT;
  }
  error = ReceiveSelf(box, reply, sizeof *reply, nullptr);
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObsever" << notifyEntry_
                << "::ConnectHandler()\n\tReceive ControlReplyMessage from myself failed. sError = "
                << error << "\n";
    // The caller learns 17; cleaning a box that holds an answer cannot fail.
    if (error == oBUFFER_TOO_SMALL) (void)CleanSelfRBox(box);
    return oNO_CONTROL_REPLY;
  }
  return oSUCCESS;
}

OObserver::SubjectIterator OObserver::findSubject(const OServiceEntry& readyEntry) {
  return std::find_if(subjects_.begin(), subjects_.end(),
                      [&](const OSubjectInfo& s) { return s.readyEntry == readyEntry; });
}

OObserver::SubjectConstIterator OObserver::findSubject(const OServiceEntry& readyEntry) const {
  // The cast only reaches the other overload, which searches the list without changing it.
  return const_cast<OObserver*>(this)->findSubject(readyEntry);
}

// ---- notify -----------------------------------------------------------------------------------

// A notify message names the subject that sent it; only a subject this observer is connected to,
// and only from the object it lives in, may send one. Anything else could hand the object data in
// another object's name.
bool OObserver::FromConnectedSubject(const OServiceEntry& subject) const {
  // Keeps {-1, -1} for the diagnostic if the sender cannot be determined.
  OServiceEntry sender{-1, -1};
  const bool known = SenderOfInvocation(&sender) == oSUCCESS;
  // The lookup runs even when the sender is unknown, because the diagnostic below chooses its
  // wording by it.
  const bool connected = findSubject(subject) != subjects_.end();
  if (known && connected && sender.oid == subject.oid) return true;
  qbx::Diag() << "Error ! OObserver" << notifyEntry_ << "::NotifyHandler()\n\tSender " << sender
              << (connected ? " is not the subject " : " names a subject that is not connected: ")
              << subject << "\n";
  return false;
}

// Chooses the format by the type word, which both layouts have at offset 0. The size test comes
// first so that the word is read only if it has arrived.
OStatus OObserver::NotifyHandler(const ONotifyMessage& message, ONotifyEvent* event, size_t size) {
  if (size >= sizeof(int32_t) && message.type == objcommNOTIFY) {
    return NotifyHandlerV22(message, event, size);
  }
  if (size >= sizeof(int32_t) && message.type == objcommNOTIFY_V10) {
    return NotifyHandlerV10(reinterpret_cast<const ONotifyMessageV10&>(message), event, size);
  }
  qbx::Diag() << "Error ! OObserver" << notifyEntry_
              << "::NotifyHandler()\n\tWrong type of message["
              << (size >= sizeof(int32_t) ? message.type : -1) << "]\n";
  return oWRONG_MESSAGE;
}

// Returns a new record in every case, so callers can register it without a null test. When the
// region cannot be mapped the record has no base and refused is left alone; data outside a mapped
// region also set refused, which makes the whole notification return oWRONG_MESSAGE.
RCRegion* OObserver::MapItem(int32_t memID, uint32_t offset, uint32_t size, bool* refused) {
  void* base = nullptr;
  if (mapAgent_.GetBaseAddress(memID, &base) != oSUCCESS) {
    return new RCRegion(memID, offset, nullptr, 0);  // no base: the object sees no data
  }
  // Added in 64 bits so the sum cannot wrap: offset 0xFFFFFFFF with size 2 gives 4294967297, where
  // 32 bits would give 1 and pass.
  if (uint64_t{offset} + size > MemoryMapAgent::SizeOf(memID)) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::NotifyHandler()\n\tData outside region(" << memID << ", " << offset << ", "
                << size << ")\n";
    *refused = true;
    return new RCRegion(memID, offset, nullptr, 0);
  }
  return new RCRegion(memID, offset, static_cast<char*>(base) + offset, size);
}

OStatus OObserver::NotifyHandlerV22(const ONotifyMessage& message, ONotifyEvent* event,
                                    size_t size) {
  // The order matters: the header must be present before numOfData is read, and the count must be
  // within the array before the items are walked. Three items, for example, need 16 + 48 = 64
  // bytes received.
  if (size < kNotifyHeaderSize || message.numOfData > objcommMAX_ITEMS ||
      message.GetSizeOfMessage() > size) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_ << "::NotifyHandler()\n\tToo many items ["
                << (size < kNotifyHeaderSize ? 0 : message.numOfData) << "]\n";
    return oWRONG_MESSAGE;
  }
  // Comes before any mapping, so a refused message leaves the event and the data manager as they
  // were.
  if (!FromConnectedSubject(message.subject)) return kNotFromSubject;
  event->SetSender(message.subject, objcommVERSION22, message.numOfData, message.numOfNotify);
  bool refused = false;
  for (int i = 0; i < message.numOfData; ++i) {
    const ONotifyItem& item = message.items[i];
    RCRegion* region = MapItem(item.memID, item.offset, item.size, &refused);
    // Items without a base are registered too, so that their handles can still go back to the
    // subject with a later ready.
    dataManager_.Register(message.subject, region, item.handle);
    event->SetData(i, region);
  }
  return refused ? oWRONG_MESSAGE : oSUCCESS;
}

OStatus OObserver::NotifyHandlerV10(const ONotifyMessageV10& message, ONotifyEvent* event,
                                    size_t size) {
  const bool headerFits = size >= kNotifyV10HeaderSize;
  // The length limit must precede GetSizeOfMessage(), which adds 20 in 32 bits: a length near the
  // top of the range would wrap to a small size and pass the last test.
  if (!headerFits || message.numOfData > objcommMAX_ITEMS ||
      message.length > ONotifyMessageV10::kAreaSize || message.GetSizeOfMessage() > size) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_ << "::NotifyHandler()\n\tItem area overrun ["
                << (headerFits ? message.length : 0) << "]\n";
    return oWRONG_MESSAGE;
  }
  if (!FromConnectedSubject(message.subject)) return kNotFromSubject;
  // The 2.1 message has no notify count, so 1 is reported.
  event->SetSender(message.subject, objcommVERSION10, static_cast<int>(message.numOfData), 1);
  bool refused = false;
  uint32_t cursor = 0;
  // Both the count and the used length bound the loop. An unknown item leaves the cursor in place,
  // so the remaining rounds read it again and set no slots until the count runs out.
  for (uint32_t i = 0; i < message.numOfData && cursor + 8 <= message.length; ++i) {
    RCRegion* region = nullptr;
    // An item that overruns the area gives no position for the next one, so the walk stops; items
    // already extracted stay in the event.
    if (ExtractRegisterData(message, &cursor, &region, &refused) != oSUCCESS) {
      refused = true;
      break;
    }
    if (region != nullptr) event->SetData(static_cast<int>(i), region);
  }
  return refused ? oWRONG_MESSAGE : oSUCCESS;
}

OStatus OObserver::ExtractRegisterData(const ONotifyMessageV10& message, uint32_t* cursor,
                                       RCRegion** region, bool* refused) {
  int32_t words[3];
  // Copied rather than read through a pointer because items need not be aligned: an inline item of
  // 5 bytes at cursor 12 ends at 25. The caller has made sure that 8 bytes are left.
  std::memcpy(words, message.area + *cursor, 8);
  const bool reference = words[0] == ONotifyMessageV10::kItemReference;
  const bool copied = words[0] == ONotifyMessageV10::kItemInline;
  if (reference && *cursor + 12 <= message.length) {
    // The third word exists only in a reference item, so it is read after the 12-byte check.
    std::memcpy(&words[2], message.area + *cursor + 8, 4);
    *region = MapItem(words[1], static_cast<uint32_t>(words[2]), 0, refused);
    *cursor += 12;
  } else if (copied && uint64_t{*cursor} + 8 + static_cast<uint32_t>(words[1]) <= message.length) {
    // At most 228 here, since the 8-byte item head and the data must fit in 236. A negative size
    // word becomes a huge unsigned value and fails the branch test.
    const auto n = static_cast<uint32_t>(words[1]);
    *region = new RCRegion(n);
    if ((*region)->Base() != nullptr) std::memcpy((*region)->Base(), message.area + *cursor + 8, n);
    *cursor += 8 + n;
  } else if (reference || copied) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::NotifyHandler()\n\tItem runs past its area [" << *cursor << "]\n";
    return oWRONG_MESSAGE;
  } else {
    return oSUCCESS;  // an unknown kind: no region, and the cursor stays
  }
  // Handle 0 means none: 2.1 items are returned by memory id and offset instead.
  dataManager_.Register(message.subject, *region, 0);
  return oSUCCESS;
}

// ---- ready ------------------------------------------------------------------------------------

OStatus OObserver::SendReady(int command, const OServiceEntry& subject) {
  auto it = findSubject(subject);
  return it == subjects_.end() ? oNO_SUBJECT : SendReady(command, *it);
}

OStatus OObserver::SendReady(int command, const OSubjectInfo& subject) {
  return subject.version == objcommVERSION22 ? SendReadyV22(command, subject)
                                             : SendReadyV10(command, subject);
}

OStatus OObserver::SendReadyAll(int command) {
  if (subjects_.empty()) return oNO_SUBJECT;
  // Results are not combined: a failed send has printed its lines, and the others still go.
  for (const OSubjectInfo& subject : subjects_) (void)SendReady(command, subject);
  return oSUCCESS;
}

// Takes up to 13 records of this subject from the data manager and returns their handles in one
// message. Any beyond that wait for a later ready.
OStatus OObserver::SendReadyV22(int command, const OSubjectInfo& subject) {
  dataManager_.InitUnregistration();
  uint32_t n = 0;
  while (n < objcommMAX_ITEMS) {
    DataManager::Node node = dataManager_.Unregister(subject.readyEntry);
    // A null region means no further record can be returned now. With n still 0 the ready is sent
    // all the same, as a 20-byte message that carries just the command.
    if (node.region == nullptr) break;
    node.region->RemoveReference();
    readyMessage_.handles[n++] = node.handle;
  }
  readyMessage_.command = command;
  readyMessage_.numOfHandles = n;
  // The computed size covers only the n handles just written, so leftovers from an earlier, longer
  // message are not sent: 3 handles make 32 bytes.
  OStatus error = Send(subject.readyEntry, &readyMessage_, readyMessage_.GetSizeOfMessage());
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::SendReady()\n\tSending Ready failed. sError = " << error << "\n";
    return oREADY_NOT_SENT;
  }
  return oSUCCESS;
}

OStatus OObserver::SendReadyV10(int command, const OSubjectInfo& subject) {
  dataManager_.InitUnregistration();
  uint32_t n = 0;
  // Counts the records visited, not those listed, so n never exceeds 13 and stays within the 29
  // pairs of the message.
  for (uint32_t walked = 0; walked < objcommMAX_ITEMS; ++walked) {
    DataManager::Node node = dataManager_.Unregister(subject.readyEntry);
    if (node.region == nullptr) break;
    // Owned records are released but not listed. If 4 of 13 are owned, n ends at 9 and the message
    // is 20 + 72 = 92 bytes.
    if (node.region->GetType() != RCRegion::kOwned) {
      readyMessageV10_.returned[n++] = OMemoryLocator{node.region->MemID(), node.region->Offset()};
    }
    // Comes after the locator is read, because the record may be gone once its reference is
    // dropped.
    node.region->RemoveReference();
  }
  readyMessageV10_.command = command;
  readyMessageV10_.numOfHandles = n;
  OStatus error = Send(subject.readyEntry, &readyMessageV10_, readyMessageV10_.GetSizeOfMessage());
  if (error != oSUCCESS) {
    qbx::Diag() << "Error ! OObserver" << notifyEntry_
                << "::SendReady()\n\tSending Ready failed. sError = " << error << "\n";
    return oREADY_NOT_SENT;
  }
  return oSUCCESS;
}
