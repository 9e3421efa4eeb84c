// The part all four motion engines share: the handlers of the Effector, Results and Register
// subjects, service registration, the motion registration protocol with Kinex, the common frame of
// the command handler and of the frame generator, and the result protocol with its pending status.
//
// The engines have no common base besides OObject. The shared functions are written once here as
// templates over the engine class and become members of each engine through
// MOTION_ENGINE_SHARED_MEMBERS. An engine class E supplies:
//   fields   int32_t registered, started, busy, abort, pendingResult; KinexMessage echo;
//            int32_t lastFrame; JointCommandBuffer buffer[2]; OSubject Effector, Results, Register;
//            OObserver Cntrl (and its other observers)
//   traits   static constexpr int32_t kBodyMask; static constexpr bool kCopyEngineEntry;
//            static constexpr const char* kDoInitError, *kReceiveCntrlError
//   hooks    void GenerateFrames(); void SendResult(int32_t status); void RegisterMotions();
//            bool StartMotion(const KinexMessage& command)  -- looks the name up and sets the
//                 motion state; false for a name the engine does not know
//            void StopMotion()                               -- StartMotionStop
//            void LogUnknownMotion(const char* name)         -- the engine's name line
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/gaitra/engine/joint_command_buffer.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/events.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"
#include "runtime/shm/rc_region.h"
#include "runtime/log/osyslog.h"

namespace motion_engine {

inline constexpr int32_t kAssertReady = 3;
inline constexpr int32_t kDeassertReady = 4;
inline constexpr int32_t kLogPriority = 1;

// Order of the due results at the end of GenerateFrames.
enum class ResultOrder { kCompleteFirst, kIncompleteFirst };

template <class E>
struct Skeleton {
  static void LogCntrl(const char* detail) {
    osyslog(kLogPriority, "%s", E::kReceiveCntrlError);
    osyslog(kLogPriority, "%s", detail);
  }

  // ---- service registration (DoInit) ----
  static void RegisterSubjectEntry(E& e, OSubject* subject, const char* name, int32_t control,
                                   int32_t ready) {
    if (e.RegisterServiceEntry(OServiceEntry{e.myOID_, control}, name) != oSUCCESS) {
      osyslog(kLogPriority, "%s", E::kDoInitError);
      osyslog(kLogPriority, "  RegisterSubject failed. %s", name);
      return;
    }
    subject->SetReadyEntry(OServiceEntry{e.myOID_, ready});
  }

  static void RegisterObserverEntry(E& e, OObserver* observer, const char* name, int32_t connect,
                                    int32_t notify) {
    if (e.RegisterServiceEntry(OServiceEntry{e.myOID_, connect}, name) != oSUCCESS) {
      osyslog(kLogPriority, "%s", E::kDoInitError);
      osyslog(kLogPriority, "  RegisterObserver failed. %s", name);
      return;
    }
    observer->SetNotifyEntry(OServiceEntry{e.myOID_, notify});
  }

  // ---- life cycle: DoStart asserts the engine's observers in the order given, then registers
  // its motions once Register is connected; DoStop deasserts them ----
  template <typename... Observers>
  static void Started(E& e, Observers&... observers) {
    (observers.SendReadyAll(kAssertReady), ...);
    e.started = 1;
    if (e.registered == 1) e.RegisterMotions();
  }
  template <typename... Observers>
  static void Stopped(E& e, Observers&... observers) {
    (observers.SendReadyAll(kDeassertReady), ...);
    e.started = 0;
  }

  // ---- both command buffers are always shaped and bound alike ----
  static void AllocateCommandBuffers(E& e, int32_t numJoints, int32_t frames) {
    for (JointCommandBuffer& b : e.buffer) b.Allocate(numJoints, frames);
  }
  static void OpenJointPrimitive(E& e, int32_t joint, const char* locator) {
    for (JointCommandBuffer& b : e.buffer) b.OpenJoint(joint, locator);
  }

  // ---- subject hooks ----
  static int ControlRegister(E& e, int32_t command) {
    if (command == 1 || command == 7) {
      e.registered = 1;
      if (e.started == 1) e.RegisterMotions();
    } else if (command == 2 || command == 8) {
      e.registered = 0;
    }
    return 0;
  }
  static void ReadyEffector(E& e) {
    if (e.busy == 1 || e.abort == 1) e.GenerateFrames();
  }
  static void ReadyResults(E& e) {
    if (e.pendingResult != -1) e.SendResult(e.pendingResult);
  }
  static void ReadyRegister(E& e) {
    if (e.registered == 1 && e.started == 1) e.RegisterMotions();
  }

  // ---- motion registration ----
  struct Row {
    const char* from;
    const char* to;
    const char* name;
    const int32_t* fromParam;  // three words, or null: left unspecified
    const int32_t* toParam;
  };

  // Sends one batch in one notification. Returns false (and sends nothing) while no observer of
  // Register is ready; the next Register ready retries.
  static bool SendRegistrationBatch(E& e, const Row* rows, size_t n, bool lastBatch) {
    if (e.Register.IsAnyReady() == 0) return false;
    KinexMessage m;
    for (size_t r = 0; r < n; ++r) {
      SetRegisterMessage(e, &m, rows[r].from, rows[r].to, rows[r].name,
                         lastBatch && r + 1 == n ? 1 : 0);
      for (int k = 0; k < 3; ++k) {
        m.fromParam[k] = rows[r].fromParam != nullptr ? rows[r].fromParam[k] : kUnspecifiedParam;
        m.toParam[k] = rows[r].toParam != nullptr ? rows[r].toParam[k] : kUnspecifiedParam;
      }
      e.Register.SetData(&m, sizeof m);
    }
    e.Register.NotifyObservers();
    if (lastBatch) {
      e.registered = 0;
      e.started = 0;
    }
    return true;
  }

  static void SetRegisterMessage(E& e, KinexMessage* m, const char* from, const char* to,
                                 const char* name, int32_t last) {
    m->type = last != 0 ? RegisterMotionLast : RegisterMotionEntry;
    m->engineEntry = e.Cntrl.NotifyEntry();
    m->bodyMask = E::kBodyMask;
    CopyText(m->fromPosture, from);
    CopyText(m->toPosture, to);
    CopyText(m->name, name);
  }

  // ---- the command handler's common frame ----
  // Takes the notification, copies the command and re-asserts ready at once; then acts on the
  // command by its type. Returns false when the command was dropped before its type was looked at.
  static bool ReceiveCommand(E& e, const ONotifyMessage& message) {
    ONotifyEvent event;
    e.Cntrl.NotifyHandler(message, &event);
    KinexMessage command;
    const bool whole = HoldsWholeRecord(event);
    if (whole) command = *static_cast<const KinexMessage*>(event.Data(0));
    e.Cntrl.SendReadyAll(kAssertReady);
    if (!whole) {
      LogCntrl("  KinexMessage is too short.");
      return false;
    }
    if (command.bodyMask != E::kBodyMask) return false;

    if (command.type == StartMotionStart) {
      if (e.busy != 0 || e.abort != 0) {
        // The running motion keeps its own record: a refused command changes nothing of it.
        LogCntrl("  Receive Move Command, but Never send Complete/Incomplete.");
        return true;
      }
      TakeCommand(e, command);
      if (e.StartMotion(command)) {
        e.busy = 1;
      } else {
        e.abort = 1;
        e.LogUnknownMotion(command.name);
      }
      return true;
    }
    TakeCommand(e, command);
    if (command.type == StartMotionStop) {
      e.StopMotion();
    } else if (command.type == StartMotionEStop) {
      if (e.busy == 1) e.abort = 1;
    } else {
      e.abort = 1;
      LogCntrl("  KinexMessage is Unknown.");
    }
    return true;
  }

  // Follow-up of POSTRA, TRAKTA and SWAYKA: an abort is reported at once; else frames start.
  static void FollowUpCommand(E& e) {
    if (e.abort == 1) {
      e.SendResult(0);
    } else if (e.busy == 1 && e.Effector.IsAnyReady() != 0) {
      e.GenerateFrames();
    }
  }

  // ---- the frame generator's common frame ----
  // Fills each free buffer (buffer 0 first) with makeFrames(buffer, maxFrames), which returns the
  // frames written; sends it on Effector and records in echo the frame at which it plays last.
  template <class MakeFrames>
  static void FillFreeBuffers(E& e, bool notifyPerBuffer, MakeFrames makeFrames) {
    if (!e.buffer[0].IsFree() && !e.buffer[1].IsFree()) return;
    for (JointCommandBuffer& b : e.buffer) {
      if (!b.IsFree()) continue;
      const int32_t n = b.MaxFrames();
      int32_t s = makeFrames(b, n);
      if (s < 0) s = 0;
      if (s > n) s = n;
      b.SetFrameCount(s);
      b.Send(&e.Effector);
      SetFrameNumber(e, e.lastFrame + s + n);
      if (notifyPerBuffer) e.Effector.NotifyObservers();
    }
    if (!notifyPerBuffer) e.Effector.NotifyObservers();
  }

  static void SendDueResults(E& e, ResultOrder order) {
    if (order == ResultOrder::kIncompleteFirst) {
      if (e.abort == -1) {
        e.SendResult(0);
      } else if (e.busy == -1) {
        e.SendResult(1);
      }
      return;
    }
    if (e.busy == -1) e.SendResult(1);
    if (e.abort == -1) e.SendResult(0);
  }

  // ---- results ----
  static void SendResult(E& e, int32_t status) {
    if (e.Results.IsAnyReady() == 0) {
      e.pendingResult = status;
      return;
    }
    e.pendingResult = -1;
    if (status == 0) {
      e.echo.type = ReturnStatusIncomplete;
    } else if (status == 1) {
      e.echo.type = ReturnStatusComplete;
    }
    if (status == 0 || status == 1) {
      e.busy = 0;
      e.abort = 0;
    }
    e.Results.SetData(&e.echo, sizeof e.echo);
    e.Results.NotifyObservers();
  }

  static void SetFrameNumber(E& e, int32_t frame) {
    std::memcpy(e.echo.customBlock, &frame, sizeof frame);
  }

 private:
  static bool HoldsWholeRecord(const ONotifyEvent& event) {
    if (event.NumOfData() < 1) return false;
    const RCRegion* region = event.RCData(0);
    return region != nullptr && region->Base() != nullptr && region->Size() >= sizeof(KinexMessage);
  }

  static void TakeCommand(E& e, const KinexMessage& command) {
    e.echo.bodyMask = command.bodyMask;
    KinexMessage::CopyName(e.echo.name, command.name);
    KinexMessage::CopyName(e.echo.fromPosture, command.fromPosture);
    KinexMessage::CopyName(e.echo.toPosture, command.toPosture);
    if (E::kCopyEngineEntry) e.echo.engineEntry = command.engineEntry;
  }

  static void CopyText(char (&to)[kKinexNameSize], const char* from) {
    size_t n = 0;
    while (n < kKinexNameLength && from[n] != '\0') ++n;
    std::memcpy(to, from, n);
    std::memset(to + n, 0, kKinexNameSize - n);
  }
};

}  // namespace motion_engine

// The shared functions as members of an engine class; placed in the class body, public.
#define MOTION_ENGINE_SHARED_MEMBERS(Class)                                                      \
  using Skeleton = motion_engine::Skeleton<Class>;                                               \
  friend struct motion_engine::Skeleton<Class>;                                                  \
  OStatus DoDestroy(const OSystemEvent&) override { return 0; }                                  \
  int ControlEffector(int32_t) { return 0; }                                                     \
  int ControlResults(int32_t) { return 0; }                                                      \
  int ControlRegister(int32_t command) { return Skeleton::ControlRegister(*this, command); }     \
  void ReadyEffector() { Skeleton::ReadyEffector(*this); }                                       \
  void ReadyResults() { Skeleton::ReadyResults(*this); }                                         \
  void ReadyRegister() { Skeleton::ReadyRegister(*this); }                                       \
  void RegisterSubjectEntry(OSubject* subject, const char* name, int32_t control, int32_t ready) \
  {                                                                                              \
    Skeleton::RegisterSubjectEntry(*this, subject, name, control, ready);                        \
  }                                                                                              \
  void RegisterObserverEntry(OObserver* observer, const char* name, int32_t connect,             \
                             int32_t notify) {                                                   \
    Skeleton::RegisterObserverEntry(*this, observer, name, connect, notify);                     \
  }
