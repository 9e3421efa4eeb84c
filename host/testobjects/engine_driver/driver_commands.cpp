/*
 * Turns a scenario event into a KinexMessage command, and turns registration and result messages
 * into single lines of text. The helpers that read arguments report bad input by throwing, and
 * BuildCommand catches that and passes the text back to its caller. Both Describe functions start
 * their line with Head, so a change there alters both formats.
 */
#include "host/testobjects/engine_driver/driver_commands.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace host::testobjects::engine_driver {
namespace {

// Text other than the three listed names goes to scenario::Word.
int32_t CommandType(const std::string& name) {
  static const std::map<std::string, int32_t> kTypes = {
      {"start", StartMotionStart}, {"stop", StartMotionStop}, {"estop", StartMotionEStop}};
  auto it = kTypes.find(name);
  return it != kTypes.end() ? it->second : scenario::Word(name);
}

// Clearing the whole field first leaves zeros after a short name. The limit in the error text is
// written out by hand and must follow kKinexNameLength.
void CopyName(char (&to)[kKinexNameSize], const std::string& from, const char* key) {
  if (from.size() > kKinexNameLength) {
    throw std::invalid_argument(std::string(key) + " longer than 32 characters");
  }
  std::memset(to, 0, kKinexNameSize);
  std::memcpy(to, from.data(), from.size());
}

// The unsigned cast shows negative values as their bit pattern: -1 gives 0xffffffff.
std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

std::string Params(const int32_t (&param)[3]) {
  std::string text;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) text += ",";
    // With only the middle value unspecified, 5 and 7 around it give "5,-,7".
    text += param[k] == kUnspecifiedParam ? "-" : std::to_string(param[k]);
  }
  return text;
}

// Type, motion and postures, and mask: the part both lines share.
std::string Head(const char* what, const KinexMessage& m) {
  std::ostringstream line;
  line << what << " " << Hex(m.type) << " " << m.name << " " << m.fromPosture << "->" << m.toPosture
       << " mask=" << Hex(m.bodyMask);
  return line.str();
}

}  // namespace

bool BuildCommand(const scenario::Event& event, const OServiceEntry& engine, KinexMessage* command,
                  std::string* error) {
  try {
    // Filled locally and copied out last, so a throw leaves *command untouched.
    KinexMessage m;
    m.engineEntry = engine;
    m.type = CommandType(event.Arg("type"));
    m.bodyMask = event.Has("mask") ? scenario::Word(event.Arg("mask")) : WholeBodyMask;
    m.commandID = event.Has("id") ? scenario::Word(event.Arg("id")) : -1;
    CopyName(m.name, event.Arg("name"), "name");
    CopyName(m.fromPosture, event.Arg("from"), "from");
    CopyName(m.toPosture, event.Arg("to"), "to");
    *command = m;
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

std::string DescribeRegistration(const KinexMessage& m, bool entryOfSender) {
  std::ostringstream line;
  line << Head("register", m) << " from=" << Params(m.fromParam) << " to=" << Params(m.toParam)
       << " entry=";
  if (entryOfSender) {
    line << "engine";
  } else {
    char entry[32];
    // Object ID in hex, selector in decimal: 10 and 4 give "0000000a:4".
    std::snprintf(entry, sizeof entry, "%08x:%d", static_cast<uint32_t>(m.engineEntry.oid),
                  m.engineEntry.selector);
    line << entry;
  }
  return line.str();
}

std::string DescribeResult(const KinexMessage& m) {
  int32_t frame = 0;
  // The frame number is the first four bytes of customBlock; memcpy reads them whatever the
  // block's alignment.
  std::memcpy(&frame, m.customBlock, sizeof frame);
  std::ostringstream line;
  line << Head("result", m) << " id=" << m.commandID << " to=" << Params(m.toParam)
       << " frame=" << frame;
  return line.str();
}

}  // namespace host::testobjects::engine_driver
