// A scripted peer on the motion services: one KinexMessage subject and two KinexMessage
// observers, driven by the events of a scenario at their virtual times. The Kinex client (the
// behaviour layer towards Kinex) and the engine driver (Kinex's side towards one engine) are
// both this object with their own service names, events and printed lines.
//
// The scenario is the program's argument, else the boot description's (QBX_SCENARIO). Init fails
// when it cannot be read or holds a line the peer cannot run; Stop fails when an event could not
// be run after all.
//
// Entries: 4 control and 5 ready of the subject, 6 and 7 connect and 8 and 9 notify of
// observers 0 and 1, 10 the scenario timer. Messages wait until the subject's observer is ready
// and go out at most `perNotify` to a notification. Every message received is printed on the
// console, one line each; an observer is re-asserted after each notification unless a `hold`
// event holds it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

namespace host::client {

constexpr int32_t kSubjectControl = 4;
constexpr int32_t kSubjectReady = 5;
constexpr int32_t kConnect[2] = {6, 7};
constexpr int32_t kNotify[2] = {8, 9};
constexpr int32_t kTimer = 10;

struct Services {
  const char* program;      // for usage and error lines
  const char* subject;      // the subject's service name
  const char* observer[2];  // the observers' service names
  size_t perNotify;         // messages per notification
};

class KinexPeer : public OObject {
 public:
  explicit KinexPeer(const Services& services) : services_(services) {}

  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent&) override;

  void SubjectControl(void* message);
  void SubjectReady(void* message);
  void Connect0(void* message) { Connect(0, message); }
  void Connect1(void* message) { Connect(1, message); }
  void Notify0(void* message) { Receive(0, message); }
  void Notify1(void* message) { Receive(1, message); }
  void Timer(void*);

 protected:
  // Whether the peer runs this scenario event (the world's events are the robot's).
  virtual bool Takes(const scenario::Event& event) const = 0;
  // What the reader cannot know of an event the peer takes (a service of its own): empty when it
  // fits, else the reason. Checked for every event when the scenario is read.
  virtual std::string Check(const scenario::Event&) const { return ""; }
  // Runs one of its events; `Queue` sends messages, `HoldOrRelease` holds an observer.
  virtual void Run(const scenario::Event& event) = 0;
  // The console line of a message received on an observer, after `Label(which)`.
  virtual std::string Describe(int which, const KinexMessage& m) const = 0;
  virtual std::string Label(int) const { return ""; }

  void Queue(const KinexMessage& m) { pending_.push_back(m); }
  void HoldOrRelease(int which, const scenario::Event& event);
  void Error(const std::string& text) const;
  // An event that could not be run: "FILE:LINE: why" on the console, and Stop fails.
  void RunError(const scenario::Event& event, const std::string& why);

  OSubject subject_;
  OObserver observer_[2];

 private:
  bool Load();
  void ArmTimer();
  void Flush();
  void Connect(int which, void* message);
  void Receive(int which, void* message);

  Services services_;
  std::string scenarioPath_;
  int runErrors_ = 0;
  std::vector<scenario::Event> events_;
  size_t next_ = 0;
  std::deque<KinexMessage> pending_;
  bool held_[2] = {false, false};
};

}  // namespace host::client

// The entry table rows of a peer instance, after the four life-cycle rows.
#define KINEX_PEER_ENTRIES(instance)                                                           \
  {host::client::kSubjectControl,                                                              \
   &MethodEntry<instance, &host::client::KinexPeer::SubjectControl>},                          \
      {host::client::kSubjectReady,                                                            \
       &MethodEntry<instance, &host::client::KinexPeer::SubjectReady>},                        \
      {host::client::kConnect[0], &MethodEntry<instance, &host::client::KinexPeer::Connect0>}, \
      {host::client::kConnect[1], &MethodEntry<instance, &host::client::KinexPeer::Connect1>}, \
      {host::client::kNotify[0], &MethodEntry<instance, &host::client::KinexPeer::Notify0>},   \
      {host::client::kNotify[1], &MethodEntry<instance, &host::client::KinexPeer::Notify1>}, { \
    host::client::kTimer, &MethodEntry<instance, &host::client::KinexPeer::Timer>              \
  }
