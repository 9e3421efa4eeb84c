/*
 * Splits the text on whitespace and refills it greedily, so line breaks and double spaces vanish
 * and a word over 100 columns gets its own line.
 */
#include "host/tools/motions_page/paragraph.h"

#include <sstream>

namespace host::motions_page {

std::string Paragraph(const std::string& text) {
  constexpr size_t kColumns = 100;
  std::istringstream words(text);
  std::string out, line;
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n\n";
}

}  // namespace host::motions_page
