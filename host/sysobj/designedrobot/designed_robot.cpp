// ODesignedRobot: the host's designed robot. Answers the design string of the robot model the boot
// description names (QBX_MODEL) and the other design requests (designed_robot_requests.h) on
// selectors 4-13.
#include <cstdlib>
#include <string>

#include "host/sysobj/common/request_entry.h"
#include "host/sysobj/designedrobot/designed_robot_requests.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"

namespace {

class DesignedRobot : public OSystemObject {
 public:
  // Copies the variable's text into design_, so later requests do not read the environment again.
  // An unset QBX_MODEL becomes the empty string and fails the check like an unknown name: one log
  // line, then oFAIL.
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    const char* model = std::getenv("QBX_MODEL");
    design_ = model ? model : "";
    if (design_ != "QBX-110" && design_ != "QBX-120") {
      ConsolePrintf("ODesignedRobot: unknown robot model '%s'\n", design_.c_str());
      return oFAIL;
    }
    return oSUCCESS;
  }

  // The sender is ignored, so each client gets the same answer to the same request. When Answer
  // returns an empty vector, ServeRequest logs the request and sends no reply.
  void Serve(int32_t selector, void* message) {
    host::sysobj::ServeRequest(
        "ODesignedRobot", selector, message, [&](OID, const uint8_t* request, size_t size) {
          return host::sysobj::designedrobot::Answer(selector, request, size, design_);
        });
  }

 private:
  std::string design_;
};

DesignedRobot theDesignedRobot;

// An entry function receives just the message, so the template argument carries the selector. A
// new selector needs a row in the table below as well as a case in Answer.
template <int32_t Selector>
void RequestEntry(void* message) {
  theDesignedRobot.Serve(Selector, message);
  EndEntry();
}

}  // namespace

// clang-format off
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theDesignedRobot),
    {4, &RequestEntry<4>},   {5, &RequestEntry<5>},   {6, &RequestEntry<6>},
    {7, &RequestEntry<7>},   {8, &RequestEntry<8>},   {9, &RequestEntry<9>},
    {10, &RequestEntry<10>}, {11, &RequestEntry<11>}, {12, &RequestEntry<12>},
    {13, &RequestEntry<13>},
    {kEntryTableEnd, &ObjectStartup},
};
// clang-format on
