// The designed robot's answers, apart from messaging: the design string of the configured model;
// this platform keeps no object lists, connection lists, middleware information or design data,
// so those requests are answered with status 1 (nothing there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::sysobj::designedrobot {

// The reply to a request of that selector; empty for a record too short for it or an unknown
// selector.
std::vector<uint8_t> Answer(int32_t selector, const uint8_t* request, size_t size,
                            const std::string& design);

}  // namespace host::sysobj::designedrobot
