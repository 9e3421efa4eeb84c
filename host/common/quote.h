// Text of a user's file inside an error message: at most kQuoteLimit characters of it, so that a
// huge line cannot flood a log or a console. Used by every reader of the host's own files (boot
// description, connection configuration).
#pragma once

#include <cstddef>
#include <string>

namespace host {

inline constexpr size_t kQuoteLimit = 200;

// The text between two marks ("'" or none), followed by "..." when it was cut.
inline std::string Quote(const std::string& text, const char* mark = "") {
  if (text.size() <= kQuoteLimit) return mark + text + mark;
  return mark + text.substr(0, kQuoteLimit) + mark + "...";
}

}  // namespace host
