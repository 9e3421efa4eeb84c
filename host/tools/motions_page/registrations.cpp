/*
 * Turns the engine driver's console into Registration values, strictly: ReadRegistrations hands
 * each line to ParseRegistration and stops at the first one refused, adding the file and line
 * number to its reason. Blank lines are refused too.
 */
#include "host/tools/motions_page/registrations.h"

#include <fstream>
#include <sstream>

namespace host::motions_page {
namespace {

// "key=value" with the expected key; the value in *value.
bool Field(const std::string& word, const std::string& key, std::string* value) {
  // rfind from position 0 is a prefix test; an empty value after the "=" passes.
  if (word.rfind(key + "=", 0) != 0) return false;
  *value = word.substr(key.size() + 1);
  return true;
}

bool Hex(const std::string& text, uint32_t* value) {
  // Ten characters are "0x" and eight digits, so the value fits 32 bits and stoul cannot throw.
  // Capital hex digits are refused.
  if (text.size() != 10 || text.rfind("0x", 0) != 0) return false;
  if (text.find_first_not_of("0123456789abcdef", 2) != std::string::npos) return false;
  *value = static_cast<uint32_t>(std::stoul(text.substr(2), nullptr, 16));
  return true;
}

}  // namespace

bool ParseRegistration(const std::string& line, Registration* out, std::string* why) {
  std::istringstream in(line);
  std::string head, type, name, arc, mask, from, to, entry, extra;
  // Exactly eight words: reading a ninth into extra must fail.
  if (!(in >> head >> type >> name >> arc >> mask >> from >> to >> entry) || (in >> extra) ||
      head != "register") {
    *why = "not a registration line";
    return false;
  }
  uint32_t typeWord = 0, maskWord = 0;
  std::string maskText, unused;
  if (!Hex(type, &typeWord) || (typeWord != 0x02020001 && typeWord != 0x02020002)) {
    *why = "type '" + type + "' is not a registration type";
    return false;
  }
  const size_t arrow = arc.find("->");
  // Both names must be non-empty: "oNeutral->oSitting" has its arrow at 8, so the names are
  // characters 0 to 7 and from 10 on.
  if (arrow == std::string::npos || arrow == 0 || arrow + 2 == arc.size()) {
    *why = "'" + arc + "' is not FROM->TO";
    return false;
  }
  if (!Field(mask, "mask", &maskText) || !Hex(maskText, &maskWord)) {
    *why = "'" + mask + "' is not mask=0x........";
    return false;
  }
  // These three are checked for their keys only; their values are dropped.
  if (!Field(from, "from", &unused) || !Field(to, "to", &unused) ||
      !Field(entry, "entry", &unused)) {
    *why = "from=, to= or entry= missing";
    return false;
  }
  *out = Registration{name, arc.substr(0, arrow), arc.substr(arrow + 2), maskWord,
                      typeWord == 0x02020002};
  return true;
}

bool ReadRegistrations(const std::string& path, std::vector<Registration>* out,
                       std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot read";
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    Registration r;
    std::string why;
    if (!ParseRegistration(line, &r, &why)) {
      *error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    // Lines read before a bad one stay in *out when the read fails.
    out->push_back(r);
  }
  return true;
}

}  // namespace host::motions_page
