/*
 * Reads a colour from scenario text and lists the palette for messages. ReadColour tries the
 * palette names first, then splits the text at commas and has Band check each number.
 */
#include "host/scenario/colour.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace host::scenario {

namespace {

struct Named {
  const char* name;
  Colour colour;
};

// clang-format off
// Saturated colours a ball may have, and two plain ones for backgrounds.
constexpr Named kPalette[] = {
    {"orange", {160, 190, 80}}, {"blue", {90, 100, 190}}, {"green", {110, 80, 80}},
    {"grey", {100, 128, 128}},  {"black", {16, 128, 128}},
};
// clang-format on

bool Band(const std::string& text, uint8_t* out) {
  // At most three digits, so strtol cannot overflow; signs and spaces are refused, while "007"
  // reads as 7.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > 255) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

bool ReadColour(const std::string& text, Colour* colour) {
  for (const Named& n : kPalette) {
    if (text == n.name) {
      *colour = n.colour;
      return true;
    }
  }
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
  // getline yields no empty part after a last comma, so "16,128,128," would also split into three;
  // the back() test refuses it.
  if (parts.size() != 3 || text.back() == ',') return false;
  // Filled apart, so a bad third number leaves the caller's colour untouched.
  Colour c;
  if (!Band(parts[0], &c.luminance) || !Band(parts[1], &c.band1) || !Band(parts[2], &c.band2))
    return false;
  *colour = c;
  return true;
}

std::string PaletteNames() {
  std::string names;
  for (const Named& n : kPalette) names += (names.empty() ? "" : ", ") + std::string(n.name);
  return names;
}

}  // namespace host::scenario
