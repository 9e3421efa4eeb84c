#include "host/sysobj/servicemanager/connection_config.h"

#include <map>
#include <sstream>
#include <utility>

#include "host/common/quote.h"

namespace host::sysobj::servicemanager {

namespace {

using host::Quote;

bool EndsWith(const std::string& s, const char* suffix) {
  std::string t(suffix);
  return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string Where(const std::string& source, int line) {
  return source.empty() ? "line " + std::to_string(line) : source + ":" + std::to_string(line);
}

}  // namespace

std::vector<ConnectionPair> ParseConnections(std::istream& in, std::vector<std::string>* errors,
                                             const std::string& source) {
  std::vector<ConnectionPair> pairs;
  // A pair connected twice gives the subject two records of one observer, which asserts ready
  // only once: the subject would wait for ever. The first line of a pair is the one that counts.
  std::map<std::pair<std::string, std::string>, int> firstLine;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w.size() == 2 && EndsWith(w[0], ".S") && EndsWith(w[1], ".O") &&
        !ServicePart(w[0]).empty()) {
      auto [first, isNew] = firstLine.try_emplace({w[0], w[1]}, line);
      if (isNew) {
        pairs.push_back({w[0], w[1], line});
      } else if (errors != nullptr) {
        errors->push_back(Where(source, line) + ": pair already listed on line " +
                          std::to_string(first->second) + ": " + Quote(w[0] + " " + w[1]));
      }
    } else if (errors != nullptr) {
      errors->push_back(Where(source, line) + ": not a subject and observer pair: " + Quote(text));
    }
  }
  // Nothing would be connected, and every command of the client would go unanswered.
  if (pairs.empty() && errors != nullptr && errors->empty()) {
    errors->push_back((source.empty() ? "the configuration" : source) +
                      ": names no subject and observer pair");
  }
  return pairs;
}

std::string ServicePart(const std::string& name) {
  auto first = name.find('.');
  if (first == std::string::npos) return "";
  auto second = name.find('.', first + 1);
  if (second == std::string::npos) return "";
  return name.substr(first + 1, second - first - 1);
}

}  // namespace host::sysobj::servicemanager
