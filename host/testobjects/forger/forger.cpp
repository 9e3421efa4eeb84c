// forger MS AS TO TYPE MASK NAME [ENTRY]: a hostile test object. At virtual time MS it sends one
// notify message of one KinexMessage to the notify entry TO, naming as its sender the subject
// whose ready entry is AS, which this object is not. AS, TO and ENTRY are OBJECT:SELECTOR with the
// object by name ("Client:5", "Kinex:13"); TYPE and MASK are numbers (0x... allowed); NAME is the
// record's name, and also its from- and to-posture; ENTRY is the record's engineEntry ((-1, -1)
// when left out). The record lies in a shared region that every object may attach, as a subject's
// would. Prints "forged NAME to TO as AS at MS ms: status S" (S the kernel's answer to the send).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/loader/loader.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/messages.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

constexpr int32_t kTimer = 4;

// "OBJECT:SELECTOR" with the object found by name; (-1, -1) when it is not there.
OServiceEntry EntryOf(const std::string& text) {
  const size_t colon = text.find(':');
  OServiceEntry entry{-1, -1};
  if (colon == std::string::npos || Find(text.substr(0, colon).c_str(), &entry) != oSUCCESS) {
    return OServiceEntry{-1, -1};
  }
  entry.selector = static_cast<int32_t>(std::strtol(text.c_str() + colon + 1, nullptr, 0));
  return entry;
}

class Forger : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    if (args.size() != 6 && args.size() != 7) {
      ConsolePrintf("usage: forger MS AS TO TYPE MASK NAME [ENTRY]\n");
      return oFAIL;
    }
    return HostSetTimer(std::strtoull(args[0].c_str(), nullptr, 10) * 1000, kTimer);
  }

  void Timer(void*) {
    const auto& args = host::loader::ProgramArguments();
    KinexMessage record;
    record.type = static_cast<int32_t>(std::strtoul(args[3].c_str(), nullptr, 0));
    record.bodyMask = static_cast<int32_t>(std::strtoul(args[4].c_str(), nullptr, 0));
    record.commandID = 99;
    for (char* field : {record.name, record.fromPosture, record.toPosture}) {
      std::strncpy(field, args[5].c_str(), kKinexNameLength);
    }
    if (args.size() == 7) record.engineEntry = EntryOf(args[6]);
    ConsolePrintf("forged %s to %s as %s at %s ms: status %d\n", args[5].c_str(), args[2].c_str(),
                  args[1].c_str(), args[0].c_str(),
                  Send(record, EntryOf(args[1]), EntryOf(args[2])));
  }

 private:
  static OStatus Send(const KinexMessage& record, OServiceEntry as, OServiceEntry to) {
    MemoryRegionID id = 0;
    void* base = nullptr;
    if (OStatus s = NewSharedMemoryRegion(4096, 2, &id, &base)) return s;
    if (OStatus s = AllowToAttachMemoryRegion(id, 1, 0, 0)) return s;
    std::memcpy(base, static_cast<const void*>(&record), sizeof record);  // its bytes as they cross
    ONotifyMessage notify;
    notify.subject = as;
    notify.numOfData = 1;
    notify.numOfNotify = 1;
    notify.items[0] = ONotifyItem{1, id, 0, sizeof record};
    return ::Send(to, &notify, notify.GetSizeOfMessage());
  }
};

Forger theForger;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theForger),
    {kTimer, &MethodEntry<theForger, &Forger::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};
