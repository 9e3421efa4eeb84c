// OServiceManager: keeps the service registrations of all objects and connects the pairs of the
// connection configuration (QBX_CONNECTIONS).
//
// Entries: 4 RegisterServiceEntry {9; oid; selector; name[128]}, 5 CleanUpServiceEntriesOf {4;
// oid}, 6 Connect {0}, 7 Disconnect {0}; each answers {2, status}. An object cleans up only its own
// entries; the kernel cleans up after an object that died: each live subject it observed gets the
// remove its observer would have sent on a disconnect, naming the dead object, so that the subject
// stops waiting for its ready; then its registrations and connections go. The kernel calls Connect
// once after every object's Init and before any Start: each configured pair whose two names are
// registered is connected in file order, one pair at a time, by calling the observer's connect
// entry with {6, 0 connect, the subject's control entry, the subject's service part of the name}.
// Disconnect sends the same with command 1 for every connected pair.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "host/common/demand.h"
#include "host/common/posix_call.h"
#include "host/common/quote.h"
#include "host/sysobj/common/reply.h"
#include "host/sysobj/servicemanager/service_registry.h"
#include "runtime/comm/messages.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"

namespace {

using host::sysobj::ReplyStatus;
using host::sysobj::TrueSender;
using host::sysobj::servicemanager::ParseConnections;
using host::sysobj::servicemanager::ServicePart;
using host::sysobj::servicemanager::ServiceRegistry;

// Why the file cannot be read, or empty. A folder opens like a file and reads as nothing.
std::string Unreadable(const char* path, const std::ifstream& in) {
  struct stat info {};
  if (!in || QBX_POSIX_TRY(stat(path, &info)) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return "";
}

// Messages of the kernel itself carry no sender object.
bool FromKernel() {
  OServiceEntry sender{0, 0};
  return SenderOfInvocation(&sender) == oSUCCESS && sender.oid == -1;
}

class ServiceManager : public OSystemObject {
 public:
  // Without the connection configuration the robot would run with nothing connected; a line it
  // refuses leaves that pair out; a configuration that names no pair (an empty file) connects
  // nothing. Each fails Init: the pairs that could be read are still connected, and the last line
  // printed says why.
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    const char* path = std::getenv("QBX_CONNECTIONS");
    if (path == nullptr || *path == '\0') return oSUCCESS;
    const std::string shown = host::Escaped(path);
    std::ifstream in(path);
    if (std::string why = Unreadable(path, in); !why.empty()) {
      ConsolePrintf("OServiceManager: cannot read the connection configuration %s: %s\n",
                    shown.c_str(), why.c_str());
      return oFAIL;
    }
    std::vector<std::string> errors;
    registry_.Configure(ParseConnections(in, &errors, shown));
    for (const std::string& e : errors) ConsolePrintf("OServiceManager: %s\n", e.c_str());
    return errors.empty() ? oSUCCESS : oFAIL;
  }

  void Register(void* message) {
    ORegisterServiceEntryRequest request;
    std::memcpy(&request, message, sizeof request);
    std::string why;
    OStatus status = registry_.Register(TrueSender(), request, &why);
    if (status != oSUCCESS) ConsolePrintf("OServiceManager: refused: %s\n", why.c_str());
    ReplyStatus(status);
  }

  void CleanUp(void* message) {
    OCleanUpServiceEntriesRequest request;
    std::memcpy(&request, message, sizeof request);
    if (FromKernel() && request.type == 4) {
      ForgetDead(request.oid);
      ReplyStatus(oSUCCESS);
      return;
    }
    std::string why;
    OStatus status = registry_.CleanUp(TrueSender(), request, &why);
    if (status != oSUCCESS) ConsolePrintf("OServiceManager: refused: %s\n", why.c_str());
    ReplyStatus(status);
  }

  void Connect(void*) {
    if (!reported_) {
      reported_ = true;
      for (const std::string& name : registry_.MissingNames()) {
        ConsolePrintf("OServiceManager: no object registered %s\n", name.c_str());
      }
    }
    for (auto& pair : registry_.Pairs()) {
      if (!pair.connected) pair.connected = Tell(pair, objcommCMD_CONNECT);
    }
    ReplyStatus(oSUCCESS);
  }

  void Disconnect(void*) {
    for (auto& pair : registry_.Pairs()) {
      if (pair.connected) {
        Tell(pair, objcommCMD_DISCONNECT);
        pair.connected = false;
      }
    }
    ReplyStatus(oSUCCESS);
  }

 private:
  void ForgetDead(OID dead) {
    for (auto& pair : registry_.Pairs()) {
      if (!pair.connected) continue;
      const OServiceEntry* subject = registry_.Lookup(pair.names.subject);
      const OServiceEntry* observer = registry_.Lookup(pair.names.observer);
      // A pair is connected only while both its names are registered: forgetting either name
      // unconnects it.
      QBX_DEMAND(subject != nullptr && observer != nullptr);
      if (observer->oid != dead || subject->oid == dead) continue;
      RemoveDeadObserver(pair, *subject, dead);
    }
    registry_.Forget(dead);
  }

  // Calls the subject's control entry with a remove that names the dead object.
  void RemoveDeadObserver(const ServiceRegistry::Pair& pair, const OServiceEntry& subject,
                          OID dead) {
    OControlMessage control;
    control.command = objcommCMD_REMOVE;
    control.observer = OServiceEntry{dead, -1};
    std::string service = ServicePart(pair.names.subject);
    std::strncpy(control.name, service.c_str(), sizeof control.name - 1);
    OControlReplyMessage reply;
    OStatus error = Call(subject, &control, sizeof control, &reply, sizeof reply);
    if (error != oSUCCESS) {
      ConsolePrintf("OServiceManager: disconnect %s -> %s failed: %d\n", pair.names.subject.c_str(),
                    pair.names.observer.c_str(), error);
      return;
    }
    ConsolePrintf("OServiceManager: disconnect %s -> %s: %d\n", pair.names.subject.c_str(),
                  pair.names.observer.c_str(), reply.status);
  }

  // Calls the observer's connect entry for one pair; true when the observer answered 0.
  bool Tell(const ServiceRegistry::Pair& pair, uint32_t command) {
    const OServiceEntry* subject = registry_.Lookup(pair.names.subject);
    const OServiceEntry* observer = registry_.Lookup(pair.names.observer);
    if (subject == nullptr || observer == nullptr) return false;
    OConnectMessage message;
    message.command = command;
    message.subject = *subject;
    std::string service = ServicePart(pair.names.subject);
    std::strncpy(message.name, service.c_str(), sizeof message.name - 1);
    OStatusReply reply;
    OStatus error = Call(*observer, &message, sizeof message, &reply, sizeof reply);
    const char* what = command == objcommCMD_CONNECT ? "connect" : "disconnect";
    if (error != oSUCCESS) {
      ConsolePrintf("OServiceManager: %s %s -> %s failed: %d\n", what, pair.names.subject.c_str(),
                    pair.names.observer.c_str(), error);
      return false;
    }
    ConsolePrintf("OServiceManager: %s %s -> %s: %d\n", what, pair.names.subject.c_str(),
                  pair.names.observer.c_str(), reply.status);
    return reply.status == 0;
  }

  ServiceRegistry registry_;
  bool reported_ = false;
};

ServiceManager theManager;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theManager),
    {kServiceManagerRegisterSelector, &MethodEntry<theManager, &ServiceManager::Register>},
    {kServiceManagerCleanUpSelector, &MethodEntry<theManager, &ServiceManager::CleanUp>},
    {kServiceManagerConnectSelector, &MethodEntry<theManager, &ServiceManager::Connect>},
    {kServiceManagerDisconnectSelector, &MethodEntry<theManager, &ServiceManager::Disconnect>},
    {kEntryTableEnd, &ObjectStartup},
};
