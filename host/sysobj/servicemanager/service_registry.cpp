/*
 * Registrations and configured pairs are linked only by service name, so a pair's entries are
 * found afresh through Lookup each time. Register and CleanUp check the whole request before
 * changing anything and put the reason for a refusal in why. The connected flag is set by callers
 * through Pairs and cleared here once either name of the pair goes.
 */
#include "host/sysobj/servicemanager/service_registry.h"

#include <algorithm>
#include <cstring>

namespace host::sysobj::servicemanager {

OStatus ServiceRegistry::Register(OID sender, const ORegisterServiceEntryRequest& request,
                                  std::string* why) {
  // The search stops at the field's end, so 128 bytes without a NUL give length 128 and are
  // refused; 127 characters still pass.
  size_t length = strnlen(request.name, sizeof request.name);
  if (request.type != 9 || length == 0 || length == sizeof request.name) {
    *why = "malformed registration";
    return kRegistryBadName;
  }
  std::string name(request.name, length);
  if (request.oid != sender) {
    *why = "object " + std::to_string(sender) + " registers an entry of object " +
           std::to_string(request.oid) + " as " + name;
    return kRegistryNotOwnEntry;
  }
  auto it = entries_.find(name);
  if (it != entries_.end() && it->second.oid != sender) {
    *why = "object " + std::to_string(sender) + " registers " + name + ", which object " +
           std::to_string(it->second.oid) + " holds";
    return kRegistryNameTaken;
  }
  // A name the sender already holds gets the new selector, and its pairs keep their connected
  // flag.
  entries_[name] = OServiceEntry{request.oid, request.selector};
  return oSUCCESS;
}

OStatus ServiceRegistry::CleanUp(OID sender, const OCleanUpServiceEntriesRequest& request,
                                 std::string* why) {
  if (request.type != 4 || request.oid != sender) {
    *why = "object " + std::to_string(sender) + " cleans up the entries of object " +
           std::to_string(request.oid);
    return kRegistryNotOwnEntry;
  }
  Forget(request.oid);
  return oSUCCESS;
}

void ServiceRegistry::Forget(OID oid) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.oid != oid) {
      ++it;
      continue;
    }
    // This must precede the erase, which destroys the name that it->first refers to.
    for (Pair& pair : pairs_) {
      if (pair.names.subject == it->first || pair.names.observer == it->first)
        pair.connected = false;
    }
    it = entries_.erase(it);
  }
}

const OServiceEntry* ServiceRegistry::Lookup(const std::string& name) const {
  auto it = entries_.find(name);
  // The pointer stays valid until this name is erased; other registrations do not move map nodes.
  return it == entries_.end() ? nullptr : &it->second;
}

void ServiceRegistry::Configure(std::vector<ConnectionPair> pairs) {
  pairs_.clear();
  for (ConnectionPair& p : pairs) pairs_.push_back({std::move(p), false});
}

std::vector<std::string> ServiceRegistry::MissingNames() const {
  std::vector<std::string> missing;
  for (const Pair& pair : pairs_) {
    for (const std::string* name : {&pair.names.subject, &pair.names.observer}) {
      // A subject feeding two observers is listed once.
      if (Lookup(*name) == nullptr &&
          std::find(missing.begin(), missing.end(), *name) == missing.end()) {
        missing.push_back(*name);
      }
    }
  }
  return missing;
}

}  // namespace host::sysobj::servicemanager
