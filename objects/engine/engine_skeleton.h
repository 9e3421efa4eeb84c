// The part all four motion engines share: the state fields every engine starts with, the Effector,
// Results and Register subjects with their handlers, the Cntrl observer, service registration, the
// motion registration protocol with Kinex, the common frame of the command handler and of the frame
// generator, and the result protocol with its pending status.
//
// MotionEngine<E> is the base of each engine class E (GAITRA2_S, POSTRA, SWAYKA, TRAKTA) and owns
// all of that; the engine keeps only what is its own. E supplies:
//   traits   static constexpr int32_t kBodyMask;
//            static constexpr const char* kServiceName (the prefix of its service names),
//            *kDoInitError, *kReceiveCntrlError
//   hooks    void RegisterMotions();
//            void GenerateFrames() -- or, for the common form below (POSTRA, TRAKTA),
//                 int32_t FillFrames(JointCommandBuffer& b, int32_t maxFrames): writes the
//                 running motion's next frames into b, at most maxFrames; the frames written
//            bool StartMotion(const KinexMessage& command)  -- looks the name up and sets the
//                 motion state; false for a name the engine does not know
//            void StopMotion()                               -- StartMotionStop
//            void LogUnknownMotion(const char* name)         -- the engine's name line
// The hooks are called on E directly: no virtual slot is added to OObject's.
//
// The entry tables bind the subjects, observers and handlers here by the engine's name
// (&GAITRA2_S::Effector, &GAITRA2_S::ReadyEffector): they are members of the engine's base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "objects/engine/joint_command_buffer.h"
#include "objects/engine/joint_gain_mirror.h"
#include "objects/engine/motion_state.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/libc/console_stream.h"
#include "runtime/log/osyslog.h"
#include "runtime/object/oobject.h"
#include "runtime/object/service_registration.h"
#include "runtime/shm/rc_region.h"

namespace motion_engine {

inline constexpr int32_t kLogPriority = 1;

// Order of the due results at the end of GenerateFrames.
enum class ResultOrder { kCompleteFirst, kIncompleteFirst };

template <class E>
class MotionEngine : public OObject {
 public:
  // The run states by their short names in the engines' own code.
  using Busy = ::motion_engine::Busy;
  using Abort = ::motion_engine::Abort;

  // Entry selectors of the shared subjects and observers, the same in every engine's stub table;
  // an engine's own observers take the selectors from 14 on.
  static constexpr int32_t kEffectorControl = 4, kEffectorReady = 5;
  static constexpr int32_t kResultsControl = 6, kResultsReady = 7;
  static constexpr int32_t kRegisterControl = 8, kRegisterReady = 9;
  static constexpr int32_t kCntrlConnect = 10, kCntrlNotify = 11;
  static constexpr int32_t kSensorConnect = 12, kSensorNotify = 13;

  MotionEngine() : buffer{JointCommandBuffer(&gains), JointCommandBuffer(&gains)} {}

  [[nodiscard]] OStatus DoDestroy(const OSystemEvent&) override { return 0; }

  // ---- subject hooks of the entry table ----
  int ControlEffector(int32_t) { return 0; }
  int ControlResults(int32_t) { return 0; }
  int ControlRegister(int32_t command) {
    if (command == objcommCMD_ADD_V10 || command == objcommCMD_ADD) {
      registered = 1;
      if (started == 1) Self().RegisterMotions();
    } else if (command == objcommCMD_REMOVE_V10 || command == objcommCMD_REMOVE) {
      registered = 0;
    }
    return 0;
  }
  void ReadyEffector() {
    if (busy == Busy::kRunning || abort == Abort::kRequested) Self().GenerateFrames();
  }
  void ReadyResults() {
    if (pendingResult != kNoPendingResult) SendResult(pendingResult);
  }
  void ReadyRegister() {
    if (registered == 1 && started == 1) Self().RegisterMotions();
  }

  // ---- the frame generator of an engine that has none of its own ----
  // With an observer of Effector ready, a requested abort becomes due (nothing is filled) and a
  // running motion fills the free buffers, sent in one notification; then the due results go out,
  // Complete first. GAITRA and SWAYKA write their own, which hides this one.
  void GenerateFrames() {
    if (Effector.IsAnyReady() != 0) {
      if (abort == Abort::kRequested) {
        abort = Abort::kIncompleteDue;
      } else if (busy == Busy::kRunning) {
        FillFreeBuffers(false, [this](JointCommandBuffer& b, int32_t maxFrames) {
          return Self().FillFrames(b, maxFrames);
        });
      }
    }
    SendDueResults(ResultOrder::kCompleteFirst);
  }

  // ---- service registration (DoInit) ----
  // Offers the shared subjects and observers under the engine's names, e.g.
  // "POSTRA.Effector.OCommandVectorData.S" and "POSTRA.Cntrl.KinexMessage.O".
  void RegisterSharedEntries() {
    char name[64];
    auto named = [&name](const char* service) {
      std::snprintf(name, sizeof name, "%s.%s", E::kServiceName, service);
      return name;
    };
    RegisterSubjectEntry(&Effector, named("Effector.OCommandVectorData.S"), kEffectorControl,
                         kEffectorReady);
    RegisterSubjectEntry(&Results, named("Results.KinexMessage.S"), kResultsControl, kResultsReady);
    RegisterSubjectEntry(&Register, named("Register.KinexMessage.S"), kRegisterControl,
                         kRegisterReady);
    RegisterObserverEntry(&Cntrl, named("Cntrl.KinexMessage.O"), kCntrlConnect, kCntrlNotify);
    RegisterObserverEntry(&Sensor, named("Sensor.OSensorFrameVectorData.O"), kSensorConnect,
                          kSensorNotify);
  }
  // A service the manager refuses is logged and left out; DoInit goes on with the next one.
  void RegisterSubjectEntry(OSubject* subject, const char* name, int32_t control, int32_t ready) {
    if (RegisterSubjectService(*this, *subject, name, control, ready) != oSUCCESS) {
      osyslog(kLogPriority, "%s", E::kDoInitError);
      osyslog(kLogPriority, "  RegisterSubject failed. %s", name);
    }
  }
  void RegisterObserverEntry(OObserver* observer, const char* name, int32_t connect,
                             int32_t notify) {
    if (RegisterObserverService(*this, *observer, name, connect, notify) != oSUCCESS) {
      osyslog(kLogPriority, "%s", E::kDoInitError);
      osyslog(kLogPriority, "  RegisterObserver failed. %s", name);
    }
  }

  // ---- both command buffers are always shaped and bound alike ----
  // An engine without its vectors would take commands and play nothing: when one cannot be made
  // the engine says so on its console ("POSTRA: ...", which the run quotes as the reason) and its
  // DoInit returns the status.
  [[nodiscard]] OStatus AllocateCommandBuffers(int32_t numJoints, int32_t frames) {
    for (JointCommandBuffer& b : buffer) {
      if (const OStatus status = b.Allocate(numJoints, frames); status != oSUCCESS) {
        ConsolePrintf("%s: cannot make the command vectors of its Effector (status %d)\n",
                      E::kServiceName, static_cast<int>(status));
        return status;
      }
    }
    return oSUCCESS;
  }
  // The engine goes on with the joints it could open: a slot without its primitive plays nothing,
  // and the engines never look at the result.
  void OpenJointPrimitive(int32_t joint, const char* locator) {
    for (JointCommandBuffer& b : buffer) (void)b.OpenJoint(joint, locator);
  }

  // ---- results ----
  // status: kResultComplete or kResultIncomplete. Held in pendingResult while no observer of
  // Results is ready; busy and abort keep their values until the result is out, so no new command
  // is taken meanwhile.
  void SendResult(int32_t status) {
    if (Results.IsAnyReady() == 0) {
      pendingResult = status;
      return;
    }
    pendingResult = kNoPendingResult;
    if (status == kResultIncomplete) {
      echo.type = ReturnStatusIncomplete;
    } else if (status == kResultComplete) {
      echo.type = ReturnStatusComplete;
    }
    if (status == kResultIncomplete || status == kResultComplete) {
      busy = Busy::kIdle;
      abort = Abort::kNone;
    }
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)Results.SetData(&echo, sizeof echo);
    (void)Results.NotifyObservers();
  }

  // The state every engine starts with.
  int32_t registered = 0;  // 1 while an observer is on Register and the motions are still to send
  int32_t started = 0;     // 1 from DoStart until DoStop or the last registration batch
  Busy busy = Busy::kIdle;
  Abort abort = Abort::kNone;
  int32_t pendingResult = kNoPendingResult;
  KinexMessage echo;      // the command being run, sent back retyped as its result
  int32_t lastFrame = 0;  // newest sample of the latest sensor frame
  JointGainMirror gains;  // shared by both buffers: gains live per joint in the platform
  JointCommandBuffer buffer[2];
  OSubject Effector, Results, Register;
  OObserver Cntrl, Sensor;

 protected:
  static void LogCntrl(const char* detail) {
    osyslog(kLogPriority, "%s", E::kReceiveCntrlError);
    osyslog(kLogPriority, "%s", detail);
  }

  // ---- life cycle: DoStart asserts the engine's observers in the order given, then registers
  // its motions once Register is connected; DoStop deasserts them ----
  template <typename... Observers>
  void Started(Observers&... observers) {
    (SendReadyBestEffort(observers, objcommASSERT_READY), ...);
    started = 1;
    if (registered == 1) Self().RegisterMotions();
  }
  template <typename... Observers>
  void Stopped(Observers&... observers) {
    (SendReadyBestEffort(observers, objcommDEASSERT_READY), ...);
    started = 0;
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
  bool SendRegistrationBatch(const Row* rows, size_t n, bool lastBatch) {
    if (Register.IsAnyReady() == 0) return false;
    KinexMessage m;
    for (size_t r = 0; r < n; ++r) {
      SetRegisterMessage(&m, rows[r].from, rows[r].to, rows[r].name,
                         lastBatch && r + 1 == n ? 1 : 0);
      for (int k = 0; k < 3; ++k) {
        m.fromParam[k] = rows[r].fromParam != nullptr ? rows[r].fromParam[k] : kUnspecifiedParam;
        m.toParam[k] = rows[r].toParam != nullptr ? rows[r].toParam[k] : kUnspecifiedParam;
      }
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)Register.SetData(&m, sizeof m);
    }
    (void)Register.NotifyObservers();
    if (lastBatch) {
      registered = 0;
      started = 0;
    }
    return true;
  }

  void SetRegisterMessage(KinexMessage* m, const char* from, const char* to, const char* name,
                          int32_t last) {
    m->type = last != 0 ? RegisterMotionLast : RegisterMotionEntry;
    m->engineEntry = Cntrl.NotifyEntry();
    m->bodyMask = E::kBodyMask;
    CopyKinexName(m->fromPosture, from);
    CopyKinexName(m->toPosture, to);
    CopyKinexName(m->name, name);
  }

  // ---- the command handler's common frame ----
  // Takes the notification, copies the command and re-asserts ready at once; then acts on the
  // command by its type. Returns false when the command was dropped before its type was looked at.
  bool ReceiveCommand(const ONotifyMessage& message) {
    ONotifyEvent event;
    // A command that Kinex's StartMotion subject did not send is nobody's: no ready is owed.
    if (Cntrl.NotifyHandler(message, &event) == OObserver::kNotFromSubject) return false;
    KinexMessage command;
    const bool whole = HoldsWholeRecord(event);
    if (whole) command = *static_cast<const KinexMessage*>(event.Data(0));
    SendReadyBestEffort(Cntrl, objcommASSERT_READY);
    if (!whole) {
      LogCntrl("  KinexMessage is too short.");
      return false;
    }
    if (command.bodyMask != E::kBodyMask) return false;

    if (command.type == StartMotionStart) {
      if (busy != Busy::kIdle || abort != Abort::kNone) {
        // The running motion keeps its own record: a refused command changes nothing of it.
        LogCntrl("  Receive Move Command, but Never send Complete/Incomplete.");
        return true;
      }
      TakeCommand(command);
      if (Self().StartMotion(command)) {
        busy = Busy::kRunning;
      } else {
        abort = Abort::kRequested;
        Self().LogUnknownMotion(command.name);
      }
      return true;
    }
    TakeCommand(command);
    if (command.type == StartMotionStop) {
      Self().StopMotion();
    } else if (command.type == StartMotionEStop) {
      if (busy == Busy::kRunning) abort = Abort::kRequested;
    } else {
      abort = Abort::kRequested;
      LogCntrl("  KinexMessage is Unknown.");
    }
    return true;
  }

  // Follow-up of POSTRA, TRAKTA and SWAYKA: an abort is reported at once; else frames start.
  void FollowUpCommand() {
    if (abort == Abort::kRequested) {
      SendResult(kResultIncomplete);
    } else if (busy == Busy::kRunning && Effector.IsAnyReady() != 0) {
      Self().GenerateFrames();
    }
  }

  // ---- the frame generator's common frame ----
  // Fills each free buffer (buffer 0 first) with makeFrames(buffer, maxFrames), which returns the
  // frames written; sends it on Effector and records in echo the frame at which it plays last.
  template <class MakeFrames>
  void FillFreeBuffers(bool notifyPerBuffer, MakeFrames makeFrames) {
    if (!buffer[0].IsFree() && !buffer[1].IsFree()) return;
    for (JointCommandBuffer& b : buffer) {
      if (!b.IsFree()) continue;
      const int32_t n = b.MaxFrames();
      int32_t s = makeFrames(b, n);
      if (s < 0) s = 0;
      if (s > n) s = n;
      b.SetFrameCount(s);
      // A failed send prints its own lines; the buffer comes back free and is filled anew.
      (void)b.Send(&Effector);
      SetFrameNumber(lastFrame + s + n);
      if (notifyPerBuffer) (void)Effector.NotifyObservers();
    }
    if (!notifyPerBuffer) (void)Effector.NotifyObservers();
  }

  void SendDueResults(ResultOrder order) {
    if (order == ResultOrder::kIncompleteFirst) {
      if (abort == Abort::kIncompleteDue) {
        SendResult(kResultIncomplete);
      } else if (busy == Busy::kCompleteDue) {
        SendResult(kResultComplete);
      }
      return;
    }
    if (busy == Busy::kCompleteDue) SendResult(kResultComplete);
    if (abort == Abort::kIncompleteDue) SendResult(kResultIncomplete);
  }

  // echo's customBlock word 0: the frame at which the last vector sent plays.
  void SetFrameNumber(int32_t frame) { std::memcpy(echo.customBlock, &frame, sizeof frame); }

 private:
  E& Self() { return static_cast<E&>(*this); }

  static bool HoldsWholeRecord(const ONotifyEvent& event) {
    if (event.NumOfData() < 1) return false;
    const RCRegion* region = event.RCData(0);
    return region != nullptr && region->Base() != nullptr && region->Size() >= sizeof(KinexMessage);
  }

  void TakeCommand(const KinexMessage& command) {
    echo.bodyMask = command.bodyMask;
    CopyKinexName(echo.name, command.name);
    CopyKinexName(echo.fromPosture, command.fromPosture);
    CopyKinexName(echo.toPosture, command.toPosture);
    if (EchoesEngineEntry()) echo.engineEntry = command.engineEntry;
  }

  // Whether the result names the engine entry its command came with. An engine that leaves it
  // unset says so with `static constexpr bool kEchoesEngineEntry = false;` (SWAYKA).
  static constexpr bool EchoesEngineEntry() {
    if constexpr (requires { E::kEchoesEngineEntry; }) {
      return E::kEchoesEngineEntry;
    } else {
      return true;
    }
  }
};

}  // namespace motion_engine
