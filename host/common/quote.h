// Text of a user's file inside an error message: at most kQuoteLimit characters of it, so that a
// huge line cannot flood a log or a console, and every byte that a terminal or a log reader could
// take for something else shown escaped. Used by every reader of the host's own files (boot
// description, connection configuration, scenario) and for the lines objects print that the
// kernel quotes in its summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

inline constexpr size_t kQuoteLimit = 200;

namespace quote_detail {

// The length of the UTF-8 sequence at text[at] when it is whole, well formed and no control
// character (C1, U+0080 to U+009F); 0 otherwise.
inline size_t PrintableSequence(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) {
    return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : uint8_t{0};
  };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The piece of text[at...] shown for its next character, and how many bytes it takes.
inline std::string NextPiece(const std::string& text, size_t at, size_t* taken) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto c = static_cast<uint8_t>(text[at]);
  *taken = 1;
  if (c == '\t') return "\\t";
  if (c == '\n') return "\\n";
  if (c == '\r') return "\\r";
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  if (size_t n = c >= 0x80 ? PrintableSequence(text, at) : 0; n != 0) {
    *taken = n;
    return text.substr(at, n);
  }
  return std::string("\\x") + kHex[c >> 4] + kHex[c & 0xF];
}

}  // namespace quote_detail

// The text with tab, line feed and carriage return shown as \t, \n and \r, every other control
// byte, DEL and each byte that is not part of a well-formed UTF-8 character as \xNN (a C1 control
// character's bytes too). A backslash stays as it is, so that a text quoted twice (an object's line
// that the kernel quotes again) reads the same.
inline std::string Escaped(const std::string& text) {
  std::string out;
  size_t taken = 0;
  for (size_t at = 0; at < text.size(); at += taken)
    out += quote_detail::NextPiece(text, at, &taken);
  return out;
}

// The escaped text between two marks ("'" or none), followed by "..." when it was cut: at most
// kQuoteLimit characters of it, an escape or a character never cut in two.
inline std::string Quote(const std::string& text, const char* mark = "") {
  std::string out;
  size_t taken = 0;
  for (size_t at = 0; at < text.size(); at += taken) {
    const std::string piece = quote_detail::NextPiece(text, at, &taken);
    if (out.size() + piece.size() > kQuoteLimit) return mark + out + mark + "...";
    out += piece;
  }
  return mark + out + mark;
}

}  // namespace host
