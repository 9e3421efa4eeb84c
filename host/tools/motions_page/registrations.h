// The motion registrations the engines send Kinex at start, as the engine driver prints them, one
// a line:
//   register 0x02020001 NToSit oNeutral->oSitting mask=0x00000111 from=-,-,- to=558505,0,0
//   entry=engine
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::motions_page {

struct Registration {
  std::string name;
  std::string from;
  std::string to;
  uint32_t mask = 0;
  bool last = false;  // the engine's last registration (type 0x02020002)

  bool Loops() const { return from == to; }
  friend bool operator==(const Registration&, const Registration&) = default;
};

// One line; false with the reason in *why when it is not a registration line.
bool ParseRegistration(const std::string& line, Registration* out, std::string* why);

// Every line of the file, in order; false with "FILE:LINE: reason" (or "FILE: cannot read") in
// *error at the first line that is not a registration.
bool ReadRegistrations(const std::string& path, std::vector<Registration>* out, std::string* error);

}  // namespace host::motions_page
