// comm_raw: a test object that speaks the observer's side of the protocol by hand to the subject
// of the program "Src" (control 4, ready 5), so that tests can send what no OObserver sends.
//
// With the argument "subject" it offers "Raw.Data.Blob.S" (control 6, ready 7), which src_dst.cfg
// connects to "Dst.Data.Blob.O": its notify messages then come from a connected subject.
// Actions at Start, in order: add:CMD:MIN:MAX (a control message with that command, answered
// through a reply box), type:T (a control message of type T), forge (an add that names another
// object's entry as the observer), ready:T:N (a ready message of type T claiming N handles),
// assert (a plain ready assert); to the observer of the program "Dst" (connect 4, notify 5):
// connect (a connect message, which only the service manager may send), notify:OFFSET:SIZE:N (a
// notify message of N items in a 4096-byte region of its own, naming Raw's own subject),
// forge-notify:OFFSET:SIZE:N (the same, naming the subject of "Src"); to the system logger:
// log:TEXT (through osyslog), fatal:CODE, medium. Entry 5 takes notify messages: it prints their
// items (with the text each region holds) and hands every region back in a ready assert.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/osubject.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/log/osyslog.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/proxies/status_reply.h"
#include "runtime/startup/object_startup.h"

namespace {

constexpr int32_t kNotify = 5;
constexpr int32_t kSubjectControl = 6;
constexpr int32_t kSubjectReady = 7;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ':');) parts.push_back(p);
  return parts;
}

class Raw : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)subject_.SetReadyEntry({myOID_, kSubjectReady});
    for (const std::string& a : host::loader::ProgramArguments()) {
      // A service that cannot be registered is never connected, which is what the run then shows.
      if (a == "subject") (void)RegisterServiceEntry({myOID_, kSubjectControl}, "Raw.Data.Blob.S");
    }
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    OServiceEntry src;
    if (Find("Src", &src) != oSUCCESS) {
      ConsolePrintf("no Src\n");
      return oSUCCESS;
    }
    control_ = {src.oid, 4};
    ready_ = {src.oid, 5};
    OServiceEntry dst;
    if (Find("Dst", &dst) == oSUCCESS) dst_ = dst.oid;
    for (const std::string& action : host::loader::ProgramArguments()) Act(Split(action));
    return oSUCCESS;
  }

  void Ignore(void*) {}

  void Notify(void* message) {
    ONotifyMessage notify;
    std::memcpy(&notify, message, sizeof notify);
    std::string line = "notify: " + std::to_string(notify.numOfData) + " items " +
                       std::to_string(notify.numOfNotify) + " units:";
    OReadyMessage ready;
    ready.command = objcommASSERT_READY;
    ready.observer = {myOID_, kNotify};
    for (int i = 0; i < notify.numOfData && i < 13; ++i) {
      const ONotifyItem& item = notify.items[i];
      void* base = nullptr;
      if (AttachMemoryRegion(item.memID, 1, &base) == oSUCCESS) {
        line += std::string(" ") + (static_cast<const char*>(base) + item.offset);
      }
      ready.handles[ready.numOfHandles++] = item.handle;
    }
    ConsolePrintf("%s\n", line.c_str());
    (void)Send(ready_, &ready, ready.GetSizeOfMessage());
  }

 private:
  void Act(const std::vector<std::string>& p) {
    auto n = [&](size_t i) { return i < p.size() ? std::strtol(p[i].c_str(), nullptr, 0) : 0; };
    OControlMessage control;
    control.observer = {myOID_, kNotify};
    std::strcpy(control.name, "Data");
    if (p[0] == "add" || p[0] == "type" || p[0] == "forge") {
      control.command = p[0] == "add" ? static_cast<int32_t>(n(1)) : objcommCMD_ADD;
      control.minUnits = p[0] == "add" ? static_cast<uint32_t>(n(2)) : 1;
      control.maxUnits = p[0] == "add" ? static_cast<uint32_t>(n(3)) : 1;
      if (p[0] == "type") control.type = static_cast<int32_t>(n(1));
      if (p[0] == "forge") control.observer = {99, kNotify};
      OControlReplyMessage reply{0x77, 0x77, {0x77, 0x77}, 0x77};
      RBoxID box;
      OStatus status = SendWithRBox(control_, &control, sizeof control, &box);
      if (status == oSUCCESS) status = Receive(box, &reply, sizeof reply, nullptr, nullptr);
      ConsolePrintf("%s -> %d reply %d %d %d %d %d\n", Join(p).c_str(), status, reply.type,
                    reply.status, reply.readyEntry.oid, reply.readyEntry.selector, reply.version);
    } else if (p[0] == "ready" || p[0] == "assert") {
      OReadyMessage ready;
      ready.type = p[0] == "ready" ? static_cast<int32_t>(n(1)) : objcommREADY;
      ready.command = objcommASSERT_READY;
      ready.observer = {myOID_, kNotify};
      ready.numOfHandles = static_cast<uint32_t>(n(2));
      ConsolePrintf("%s -> %d\n", Join(p).c_str(), Send(ready_, &ready, sizeof ready));
    } else if (p[0] == "connect") {
      OConnectMessage connect;
      connect.subject = control_;
      std::strcpy(connect.name, "Data");
      ConsolePrintf("%s -> %d\n", Join(p).c_str(), Send({dst_, 4}, &connect, sizeof connect));
    } else if (p[0] == "notify" || p[0] == "forge-notify") {
      const OServiceEntry as = p[0] == "notify" ? subject_.ReadyEntry() : ready_;
      ConsolePrintf("%s -> %d\n", Join(p).c_str(),
                    SendNotify(as, static_cast<uint32_t>(n(1)), static_cast<uint32_t>(n(2)),
                               static_cast<uint16_t>(n(3))));
    } else if (p[0] == "log" && p.size() > 1) {
      ConsolePrintf("%s -> %d\n", Join(p).c_str(), osyslog(1, "%s", p[1].c_str()));
    } else if (p[0] == "fatal" || p[0] == "medium") {
      OServiceEntry logger;
      int32_t request[2] = {16, static_cast<int32_t>(n(1))};
      int32_t reply[2] = {0x77, 0x77};
      OStatus status = Find("OSystemLogger", &logger);
      if (status == oSUCCESS) {
        status = p[0] == "fatal"
                     ? Call({logger.oid, 5}, request, sizeof request, reply, sizeof reply)
                     : Call({logger.oid, 7}, request, 0, reply, sizeof reply);
      }
      ConsolePrintf("%s -> %d reply %d %d\n", Join(p).c_str(), status, reply[0], reply[1]);
    }
  }

  // A notify message in the name of the subject `as` whose items all name offset and size in one
  // fresh region.
  OStatus SendNotify(OServiceEntry as, uint32_t offset, uint32_t size, uint16_t items) {
    MemoryRegionID id = 0;
    void* base = nullptr;
    if (OStatus s = NewSharedMemoryRegion(4096, 2, &id, &base)) return s;
    (void)AllowToAttachMemoryRegion(id, 1, 0, 0);
    std::strcpy(static_cast<char*>(base), "raw");
    ONotifyMessage notify;
    notify.subject = as;
    notify.numOfData = items;
    notify.numOfNotify = 1;
    for (uint16_t i = 0; i < items && i < objcommMAX_ITEMS; ++i) {
      notify.items[i] = ONotifyItem{static_cast<ORegionHandle>(i + 1), id, offset, size};
    }
    return Send({dst_, 5}, &notify, sizeof notify);
  }

  static std::string Join(const std::vector<std::string>& p) {
    std::string s;
    for (const std::string& part : p) s += (s.empty() ? "" : ":") + part;
    return s;
  }

  OServiceEntry control_;
  OServiceEntry ready_;
  OID dst_ = -1;

 public:
  // Takes Dst's add and remove; its ready messages hand back handles this subject never sent,
  // which it ignores.
  OSubject subject_;
};

Raw theRaw;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theRaw),
    {kNotify, &MethodEntry<theRaw, &Raw::Notify>},
    {kSubjectControl, &SubjectControlEntry<theRaw, &Raw::subject_>},
    {kSubjectReady, &MethodEntry<theRaw, &Raw::Ignore>},
    {kEntryTableEnd, &ObjectStartup},
};
