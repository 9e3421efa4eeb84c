// OSystemLogger: collects the log records of all objects and prints each on its console, where the
// kernel keeps them per object for people and tests.
//
// Entries: 4 the 256-byte log record {12, sender, priority, text[244]}, answered {2, 0} and printed
// "[oid:%08x,prio:%d] text" with the sender the kernel saw (a record naming another sender gets
// that noted); 5 a fatal-error report {16; code}, answered {2, 0}; 7 the storage medium status,
// answered {17, 0} when the storage-medium root (QBX_ROOT) is a directory, else {17, -1}.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/common/posix_call.h"
#include "host/sysobj/common/reply.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/log/syslog_message.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"

namespace {

struct FatalReport {
  int32_t type;  // 16
  int32_t code;
};
static_assert(sizeof(FatalReport) == 8);

struct MediumStatusReply {
  int32_t type = 17;
  int32_t status = -1;
};
static_assert(sizeof(MediumStatusReply) == 8);
static_assert(offsetof(MediumStatusReply, status) == 4);

using host::sysobj::ReplyStatus;
using host::sysobj::TrueSender;

class SystemLogger : public OSystemObject {
 public:
  void Log(void* message) {
    OSyslogMessage record;
    std::memcpy(&record, message, sizeof record);
    record.text[kSyslogTextSize - 1] = '\0';
    OID sender = TrueSender();
    if (record.type != kSyslogMessageType) {
      ConsolePrintf("[oid:%08x] refused log record of type %d\n", static_cast<uint32_t>(sender),
                    record.type);
      ReplyStatus(oINVALID_ARG);
      return;
    }
    if (record.sender != sender) {
      ConsolePrintf("[oid:%08x] log record names sender %08x\n", static_cast<uint32_t>(sender),
                    static_cast<uint32_t>(record.sender));
    }
    ConsolePrintf("[oid:%08x,prio:%d] %s\n", static_cast<uint32_t>(sender), record.priority,
                  record.text);
    ReplyStatus(oSUCCESS);
  }

  void Fatal(void* message) {
    FatalReport report;
    std::memcpy(&report, message, sizeof report);
    ConsolePrintf("[oid:%08x] fatal error %d\n", static_cast<uint32_t>(TrueSender()), report.code);
    ReplyStatus(oSUCCESS);
  }

  void MediumStatus(void*) {
    MediumStatusReply reply;
    const char* root = std::getenv("QBX_ROOT");
    struct stat info {};
    reply.status =
        (root != nullptr && QBX_POSIX_TRY(stat(root, &info)) == 0 && S_ISDIR(info.st_mode)) ? 0
                                                                                            : -1;
    // A requester that went away cannot be told anything more.
    (void)Reply(&reply, sizeof reply);
  }
};

SystemLogger theLogger;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theLogger),
    {kSystemLoggerLogSelector, &MethodEntry<theLogger, &SystemLogger::Log>},
    {5, &MethodEntry<theLogger, &SystemLogger::Fatal>},
    {7, &MethodEntry<theLogger, &SystemLogger::MediumStatus>},
    {kEntryTableEnd, &ObjectStartup},
};
