// in_kernel_faults ACTION: an object program that breaks, in its Start, a rule of the stack it runs
// on; the kernel zelko_fault_kernel runs it inside its own process as zelko runs the simulated
// robot, and it runs as a process of its own as any program does. So the system tests show a
// program inside the kernel ended as a crashed process is, with the kernel going on.
//
// Actions:
//   throw          throws an exception that nothing in the program takes
//   resume-itself  (inside the kernel) resumes the coroutine it runs on, from inside it
// Any other action, or none, does nothing. It prints "start ACTION" first.
#include <stdexcept>
#include <string>

#include "host/common/coroutine.h"
#include "host/loader/loader.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

class InKernelFaults : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    const std::string action = args.empty() ? "" : args[0];
    ConsolePrintf("start %s\n", action.c_str());
    if (action == "throw") throw std::runtime_error("thrown in Start");
    if (action == "resume-itself") {
      host::Coroutine* self = host::Coroutine::Current();
      if (self == nullptr) {
        ConsolePrintf("not inside the kernel\n");
        return oFAIL;
      }
      self->Resume();
      ConsolePrintf("resumed itself and went on\n");
    }
    return oSUCCESS;
  }
};

InKernelFaults theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {kEntryTableEnd, &ObjectStartup},
};
