// The Chromix program: its one instance and its entry table. The entry functions hand the raw
// message to the framework handler and to the object's method.
#include "objects/chromix/chromix.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

// Shared state behind each entry function below. It needs static storage because the table passes
// it to LifeCycleEntry as a template argument.
Chromix theChromix;

void ResultsControl(void* message) {
  const auto& control = *static_cast<const OControlMessage*>(message);
  // ControlResults is an argument here, so it runs before ControlHandler: the observer's channel
  // is mapped or unmapped first, and its 0 or 2 goes into the handler.
  theChromix.results.ControlHandler(control,
                                    static_cast<unsigned long>(
                                        theChromix.ControlResults(control.command, control)));
  EndEntry();
}

// Calls no Chromix method: a ready sends no result from here, as results go out with the camera
// frames.
void ResultsReady(void* message) {
  theChromix.results.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  EndEntry();
}

void TableControl(void* message) {
  const auto& control = *static_cast<const OControlMessage*>(message);
  theChromix.tableSubject.ControlHandler(
      control, static_cast<unsigned long>(theChromix.ControlCdtTable(control.command)));
  EndEntry();
}

void TableReady(void* message) {
  // The reverse of the control entries: the subject takes in the ready first, then ReadyCdtTable
  // runs.
  theChromix.tableSubject.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  theChromix.ReadyCdtTable();
  EndEntry();
}

// The member pointer is a template parameter, so each observer gets its own plain function of the
// type the table holds.
template <OObserver Chromix::*Observer>
void ObserverConnect(void* message) {
  (theChromix.*Observer).ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  EndEntry();
}

// No framework handler is called here, so ReceiveCommand has to deal with the raw notification
// itself.
void CommandNotify(void* message) {
  theChromix.ReceiveCommand(message);
  EndEntry();
}

void ImageNotify(void* message) {
  theChromix.ReceiveImage(message);
  EndEntry();
}

}  // namespace

// Pairs each selector with its function, e.g. 11 (kImageNotify) with ImageNotify. The
// kEntryTableEnd row closes the table and carries ObjectStartup, so new entries belong above it.
ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theChromix, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theChromix, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theChromix, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theChromix, LifeCycle::kDestroy>},
    {Chromix::kResultsControl, &ResultsControl},
    {Chromix::kResultsReady, &ResultsReady},
    {Chromix::kTableControl, &TableControl},
    {Chromix::kTableReady, &TableReady},
    {Chromix::kCommandConnect, &ObserverConnect<&Chromix::command>},
    {Chromix::kCommandNotify, &CommandNotify},
    {Chromix::kImageConnect, &ObserverConnect<&Chromix::image>},
    {Chromix::kImageNotify, &ImageNotify},
    {kEntryTableEnd, &ObjectStartup},
};

// The self-call mailbox of this object finds no entry.
ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
