// What a hostile object does to the simulated robot through what it is handed (hostile_object.cpp
// and hostile_robot.cpp run these on command; robot_acts.cpp says what each does).
#pragma once

#include <string>
#include <vector>

#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/types.h"

namespace hostile {

using Words = std::vector<std::string>;  // an argument split at ':'

// Entries the engine and the observer serve (hostile_robot.cpp).
inline constexpr int32_t kSelEngineControl = 11;
inline constexpr int32_t kSelEngineReady = 12;
inline constexpr int32_t kSelEngineTimer = 13;
inline constexpr int32_t kSelSensorConnect = 14;
inline constexpr int32_t kSelSensorNotify = 15;

// At Init: registers the services of the acts among the arguments (race-engine, hoard-sensor).
void InitRobotActs(OID object, const std::vector<std::string>& arguments);

// Acts, run at Start.
void SendTimerMessages(const Words& words);  // timer-messages:PEER:SEL:N
void StartRacingEngine(const Words& words);  // race-engine
void StartHoarding(const Words& words);      // hoard-sensor

// Entries.
void EngineControl(void* message);
void EngineReady(void* message);
void EngineTimer(void* message);
void SensorConnect(void* message);
void SensorNotify(void* message);

// The glue of an entry that is a plain function.
template <void (*Function)(void*)>
void ActEntry(void* message) {
  Function(message);
  EndEntry();
}

}  // namespace hostile
