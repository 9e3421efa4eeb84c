// The connection configuration as the service manager reads it: any text is parsed, and the pairs
// are handed to the registry as at Init. No pair may come out twice, since a pair connected twice
// stalls its subject.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "host/sysobj/servicemanager/service_registry.h"

using host::sysobj::servicemanager::ConnectionPair;
using host::sysobj::servicemanager::ParseConnections;
using host::sysobj::servicemanager::ServicePart;
using host::sysobj::servicemanager::ServiceRegistry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> errors;
  std::vector<ConnectionPair> pairs = ParseConnections(in, &errors);
  std::set<std::pair<std::string, std::string>> seen;
  for (const ConnectionPair& pair : pairs) {
    if (!seen.insert({pair.subject, pair.observer}).second) std::abort();
    if (ServicePart(pair.subject).empty()) std::abort();
  }
  ServiceRegistry registry;
  registry.Configure(std::move(pairs));
  registry.MissingNames();
  return 0;
}
