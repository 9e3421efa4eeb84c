// The Chromix program: the one Chromix instance and the entry table the kernel calls it through.
// The entry functions hand the raw message to the framework handler and to the object's method.
#include "objects/chromix/chromix.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

Chromix theChromix;

void ResultsControl(void* message) {
  const auto& control = *static_cast<const OControlMessage*>(message);
  // The handler answers the message itself, or prints why it could not.
  (void)theChromix.results.ControlHandler(
      control, static_cast<unsigned long>(theChromix.ControlResults(control.command, control)));
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theChromix),
    {Chromix::kResultsControl, &ResultsControl},
    {Chromix::kResultsReady, &SubjectReadyEntry<theChromix, &Chromix::results>},
    {Chromix::kTableControl,
     &SubjectControlEntry<theChromix, &Chromix::tableSubject, &Chromix::ControlCdtTable>},
    {Chromix::kTableReady,
     &SubjectReadyEntry<theChromix, &Chromix::tableSubject, &Chromix::ReadyCdtTable>},
    {Chromix::kCommandConnect, &ObserverConnectEntry<theChromix, &Chromix::command>},
    {Chromix::kCommandNotify, &MethodEntry<theChromix, &Chromix::ReceiveCommand>},
    {Chromix::kImageConnect, &ObserverConnectEntry<theChromix, &Chromix::image>},
    {Chromix::kImageNotify, &MethodEntry<theChromix, &Chromix::ReceiveImage>},
    {kEntryTableEnd, &ObjectStartup},
};
