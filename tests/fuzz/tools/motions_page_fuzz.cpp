// The motions page tool reads the engine driver's console line by line: any text is parsed, and the
// lines it takes build every body part's network, whose posture table searches a chain to each
// posture, so that no line leads to a crash or an endless search.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/tools/motions_page/page.h"
#include "host/tools/motions_page/part_network.h"
#include "host/tools/motions_page/registrations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<host::motions_page::Registration> read;
  for (std::string line; std::getline(in, line);) {
    host::motions_page::Registration r;
    std::string why;
    if (host::motions_page::ParseRegistration(line, &r, &why)) read.push_back(r);
  }
  for (const host::motions_page::BodyPart& part : host::motions_page::kBodyParts)
    host::motions_page::PostureTable(host::motions_page::PartNetwork(part.mask, read));
  return 0;
}
