// The service manager's registry: which entry each registered service name leads to, and which
// configured pairs are connected.
//
// An object registers only its own entries and cleans up only its own registrations; a name stays
// with the object that registered it first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/sysobj/servicemanager/connection_config.h"
#include "runtime/proxies/service_manager_messages.h"
#include "runtime/types.h"

namespace host::sysobj::servicemanager {

// Statuses of the registry's answers.
inline constexpr OStatus kRegistryNotOwnEntry = 4;  // an entry or OID of another object
inline constexpr OStatus kRegistryBadName = 12;     // no NUL-terminated name in the record
inline constexpr OStatus kRegistryNameTaken = 2;    // the name belongs to another object

class ServiceRegistry {
 public:
  // sender: the OID of the object that sent the request, as the kernel saw it.
  [[nodiscard]] OStatus Register(OID sender, const ORegisterServiceEntryRequest& request,
                                 std::string* why);
  [[nodiscard]] OStatus CleanUp(OID sender, const OCleanUpServiceEntriesRequest& request,
                                std::string* why);
  // Drops the object's registrations and marks its pairs unconnected (its clean-up, or its death).
  void Forget(OID oid);

  // The entry registered under a name, or null.
  const OServiceEntry* Lookup(const std::string& name) const;

  // Configured pairs and whether each is connected.
  void Configure(std::vector<ConnectionPair> pairs);
  struct Pair {
    ConnectionPair names;
    bool connected = false;
  };
  std::vector<Pair>& Pairs() { return pairs_; }
  // Names that the configuration uses and no object registered, in configuration order, once.
  std::vector<std::string> MissingNames() const;

 private:
  std::map<std::string, OServiceEntry> entries_;
  std::vector<Pair> pairs_;
};

}  // namespace host::sysobj::servicemanager
