// The host power manager's answers, driven through the real power manager proxy: every request
// crosses the fake kernel as bytes and the reply comes back the same way; the true sender is the
// fake kernel's own object.
#include "host/sysobj/powermanager/power_manager_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/proxies/status_reply.h"
#include "services/pm/pm_records.h"
#include "services/pm/power_manager_proxy.h"
#include "services/velor/velor_api.h"
#include "tests/support/fake_kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr OID kPowerManager = 77;
// now counts microseconds, while the clock the manager reports counts whole seconds.
constexpr uint64_t kSecond = 1000000;

// Copies the record's bytes as they lie in memory, which is sound for trivially copyable types
// only.
template <typename T>
Bytes Of(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof(T));
}

Bytes StatusReply(OStatus status) { return Of(OStatusReply{2, status}); }

// A proxy call becomes bytes in the fake kernel, onCall hands them to state.Answer with
// kernel.self as the sender, and the answer is copied back into the proxy's reply. Raw calls
// state.Answer directly, for records the proxy would not send and for other senders. Requests are
// answered at the time in now, which moves only when a test sets it.
class PowerManagerTest : public ::testing::Test {
 protected:
  PowerManagerTest() {
    kernel.names["OPowerManager"] = {kPowerManager, 0};
    // Captures the fixture and not its values, so a test that changes now sees it in the next
    // call.
    kernel.onCall = [this](OServiceEntry target, const Bytes& request, void* reply,
                           size_t replySize) {
      Bytes answer =
          state.Answer(target.selector, kernel.self, request.data(), request.size(), now);
      if (answer.empty()) return OStatus{1};  // refused: the kernel fails the waiting Call
      // Copies no more than the caller's buffer takes; after a shorter answer the rest of the
      // buffer stays as it was.
      std::memcpy(reply, answer.data(), std::min(answer.size(), replySize));
      return OStatus{0};
    };
  }
  // The default sender 100 is the id kernel.self has in these tests, so an entry of object 100
  // counts as the sender's own.
  Bytes Raw(int32_t selector, const Bytes& request, OID sender = 100) {
    return state.Answer(selector, sender, request.data(), request.size(), now);
  }

  qbxtest::FakeKernel kernel;
  host::sysobj::powermanager::PowerManagerState state;
  OPowerManagerProxy proxy;
  uint64_t now = 0;
};

TEST_F(PowerManagerTest, ClockRunsOnVirtualTimeWithTheTimeDifference) {
  OTime t;
  ASSERT_EQ(proxy.GetTime(&t), 0);
  // Seconds since the start of 2000: 26 years with 7 leap days are 9497 days, times 86400.
  EXPECT_EQ(t.GetClock(), 820540800);  // 2026-01-01 00:00:00
  EXPECT_EQ(t.GetTimeDif(), 0);
  // One microsecond short of six seconds: the fraction is dropped, so the clock has gained 5.
  now = 5 * kSecond + 999999;
  ASSERT_EQ(proxy.GetTime(&t), 0);
  EXPECT_EQ(t.GetClock(), 820540805);

  EXPECT_EQ(VELOR::SetTimeDifference(9), 0);
  EXPECT_EQ(VELOR::SetTimeDifference(13), 2);  // refused by the proxy, nothing sent
  now = 2 * kSecond;
  // The unset marker leaves the difference of 9 in place. The clock is 1000 at second 2, so at
  // second 10 it reads 1000 + 8 = 1008.
  EXPECT_EQ(proxy.SetTime(OTime(1000, OTime::kUnsetTimeDif)), 0);  // the clock only
  now = 10 * kSecond;
  ASSERT_EQ(proxy.GetTime(&t), 0);
  EXPECT_EQ(t.GetClock(), 1008);
  EXPECT_EQ(t.GetTimeDif(), 9);
  EXPECT_EQ(proxy.SetTime(OTime(5000, -4)), 0);
  int8_t dif = 0;
  ASSERT_EQ(proxy.GetTimeDif(&dif), 0);
  EXPECT_EQ(dif, -4);
  // A time difference out of range changes nothing, clock included.
  EXPECT_EQ(proxy.SetTime(OTime(7, 13)), 4);
  EXPECT_EQ(Raw(pm::kSelectorSetTimeDif, Of(pm::TimeRecord{pm::kTypeTime, {0, -13, {}}})),
            StatusReply(4));
  ASSERT_EQ(proxy.GetTime(&t), 0);
  // Still exactly 5000, because now has not moved since the clock was set.
  EXPECT_EQ(t.GetClock(), 5000);
  EXPECT_EQ(t.GetTimeDif(), -4);
}

TEST_F(PowerManagerTest, SettingsAreKeptAndReportedInThePowerStatus) {
  // Starts at a value the manager does not report, so the 2 must come from the reply.
  uint8_t volume = 9;
  ASSERT_EQ(proxy.GetVolume(&volume), 0);
  EXPECT_EQ(volume, 2);
  EXPECT_EQ(VELOR::SetVolumeSwitch(3), 0);
  ASSERT_EQ(proxy.GetVolume(&volume), 0);
  EXPECT_EQ(volume, 3);
  // A volume the proxy would not send is refused here too.
  EXPECT_EQ(Raw(pm::kSelectorSetVolume, Of(pm::ByteRecord{pm::kTypeVolume, 4, {}})),
            StatusReply(4));

  OPowerStatus status;
  ASSERT_EQ(proxy.GetPowerStatus(&status), 0);
  // Motor power, station, external power, battery connected, battery full, power good.
  EXPECT_EQ(status.robotStatus, 0x00008172u);
  EXPECT_EQ(status.batteryStatus, 0x00A0);  // fully charged, initialized
  EXPECT_EQ(status.remainingCapacity, 2000);
  EXPECT_EQ(status.fullyChargedCapacity, 2000);
  EXPECT_EQ(status.temperature, 25);
  EXPECT_EQ(status.voltage, 8400);
  EXPECT_EQ(status.current, 0);
  // The refused volume 4 has not replaced the 3.
  EXPECT_EQ(status.volume, 3);

  EXPECT_EQ(proxy.SetMotorPower(false), 0);
  EXPECT_EQ(proxy.SetPlunger(true), 0);
  EXPECT_EQ(VELOR::SetTimeDifference(-7), 0);
  ASSERT_EQ(proxy.GetPowerStatus(&status), 0);
  // Against the first status, switching the motor power off clears 0x2 and the plunger sets
  // 0x04000000; the other bits stay.
  EXPECT_EQ(status.robotStatus, 0x04008170u);
  EXPECT_EQ(status.timeDif, -7);

  // Both values have their top bit set and the two bytes of 0xA55A differ, so a sign extension, a
  // lost byte or a byte swap would show when they are read back.
  EXPECT_EQ(proxy.SetBmnMode(0xA55A), 0);
  EXPECT_EQ(proxy.SetBmnSpecialMode(0x81), 0);
  uint16_t mode = 0;
  uint8_t special = 0;
  ASSERT_EQ(proxy.GetBmnMode(&mode), 0);
  ASSERT_EQ(proxy.GetBmnSpecialMode(&special), 0);
  EXPECT_EQ(mode, 0xA55A);
  EXPECT_EQ(special, 0x81);

  // No expected field is 9, so each one has to be written from the reply.
  OBootCondition boot(9, 9, 9, 9);
  ASSERT_EQ(proxy.GetBootCondition(&boot), 0);
  EXPECT_EQ(boot.condition, 1);
  EXPECT_EQ(boot.value1, 10);
  EXPECT_EQ(boot.value2, 0u);
  EXPECT_EQ(boot.value3, 4);
}

TEST_F(PowerManagerTest, StationRegistersZeroToFourteen) {
  // Both ends of the range and one in the middle, each with a value of its own, so that registers
  // sharing a slot would show.
  for (uint8_t reg : {0, 7, 14}) EXPECT_EQ(proxy.SetStationRegister(reg, 1000u + reg), 0);
  uint32_t value = 0;
  EXPECT_EQ(proxy.GetStationRegister(14, &value), 0);
  EXPECT_EQ(value, 1014u);
  EXPECT_EQ(proxy.GetStationRegister(1, &value), 0);
  // Register 1 was not set and reads 0; value held 1014 before, so the 0 comes from the reply.
  EXPECT_EQ(value, 0u);

  pm::StationRegisterRecord request;
  request.reg = 15;
  request.value = 5;
  EXPECT_EQ(Raw(pm::kSelectorSetStationRegister, Of(request)), StatusReply(4));
  // A refused read still answers with a station register record: status 4, the other fields at
  // their defaults, with neither the 15 nor the 5 of the request echoed.
  pm::StationRegisterRecord expected;
  expected.status = 4;
  EXPECT_EQ(Raw(pm::kSelectorGetStationRegister, Of(request)), Of(expected));
}

TEST_F(PowerManagerTest, RegistrationsAreKeptPerTrueSender) {
  const OServiceEntry mine{100, 40};
  const OServiceEntry other{101, 40};
  EXPECT_EQ(proxy.SetAlarm(OTime(900000000, 0), mine), 0);
  EXPECT_EQ(proxy.SetAlarm(OTime(900000000, 0), other), 4);  // an entry of another object
  EXPECT_EQ(proxy.ObservePowerStatus(OPowerStatus(), mine), 0);
  // Another selector of the same object is a registration of its own, hence two observers below.
  EXPECT_EQ(proxy.ObservePowerStatus(OPowerStatus(), {100, 41}), 0);
  EXPECT_EQ(proxy.ObservePowerStatus(OPowerStatus(), other), 4);
  EXPECT_EQ(state.Alarms(100), 1u);
  EXPECT_EQ(state.Observers(100), 2u);
  EXPECT_EQ(state.Alarms(101), 0u);
  EXPECT_EQ(state.Observers(101), 0u);

  // Another object cannot withdraw them either.
  EXPECT_EQ(Raw(pm::kSelectorCancelAlarm,
                Of(pm::AlarmRequest{pm::kTypeAlarm, {}, mine.oid, mine.selector}), 101),
            StatusReply(4));
  EXPECT_EQ(state.Alarms(100), 1u);
  EXPECT_EQ(proxy.CancelAlarm(mine), 0);
  EXPECT_EQ(proxy.CancelAlarm(mine), 1);  // nothing left to withdraw
  EXPECT_EQ(proxy.UnobservePowerStatus(mine), 0);
  EXPECT_EQ(proxy.UnobservePowerStatus(mine), 1);
  EXPECT_EQ(state.Alarms(100), 0u);
  // The observer at selector 41 is left, since withdrawing takes away one entry and not the
  // object's whole set.
  EXPECT_EQ(state.Observers(100), 1u);
}

TEST_F(PowerManagerTest, DataStreamsAnswerZeroForTheSendersOwnEntry) {
  EXPECT_EQ(proxy.WriteDataStream(1, 2, 3, 6, {100, 50}), 0);
  EXPECT_EQ(proxy.ReadDataStream(4, 2, 3, 7, {100, 50}), 0);
  EXPECT_EQ(proxy.ReadDataStream(4, 2, 3, 7, {5, 50}), 4);
  // The reply entry belongs to Raw's default sender, so the refusal is due to the size and not to
  // the entry.
  pm::DataStreamRequest tooLong;
  tooLong.kind = 1;
  tooLong.size = 7;
  tooLong.replyOid = 100;
  EXPECT_EQ(Raw(pm::kSelectorWriteDataStream, Of(tooLong)), StatusReply(4));
}

TEST_F(PowerManagerTest, ShortOrMistypedRecordsAreRefused) {
  struct Case {
    int32_t selector;
    Bytes record;
  };
  const Case cases[] = {
      {pm::kSelectorSetTime, Of(pm::TimeRecord{})},
      {pm::kSelectorSetTimeDif, Of(pm::TimeRecord{})},
      {pm::kSelectorSetVolume, Of(pm::ByteRecord{pm::kTypeVolume, 1, {}})},
      {pm::kSelectorSetMotorPower, Of(pm::ByteRecord{pm::kTypeMotorPower, 1, {}})},
      {pm::kSelectorSetPlunger, Of(pm::ByteRecord{pm::kTypePlunger, 1, {}})},
      {pm::kSelectorSetBmnMode, Of(pm::HalfRecord{})},
      {pm::kSelectorSetBmnSpecialMode, Of(pm::ByteRecord{pm::kTypeBmnSpecialMode, 1, {}})},
      {pm::kSelectorWriteDataStream, Of(pm::DataStreamRequest{})},
      {pm::kSelectorReadDataStream, Of(pm::DataStreamRequest{})},
      {pm::kSelectorSetAlarm, Of(pm::AlarmRequest{})},
      {pm::kSelectorCancelAlarm, Of(pm::AlarmRequest{})},
      {pm::kSelectorSetStationRegister, Of(pm::StationRegisterRecord{})},
      {pm::kSelectorGetStationRegister, Of(pm::StationRegisterRecord{})},
      {pm::kSelectorObservePowerStatus, Of(pm::ObserveRequest{})},
      {pm::kSelectorUnobservePowerStatus, Of(pm::ObserveRequest{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // The type at the front is intact, so only the missing last byte can cause the refusal.
    Bytes shortRecord(c.record.begin(), c.record.end() - 1);
    EXPECT_TRUE(Raw(c.selector, shortRecord).empty());
    Bytes mistyped = c.record;
    // Changes one bit in the low byte of the type, which leads the record; the length stays right.
    mistyped[0] ^= 0x40;
    EXPECT_TRUE(Raw(c.selector, mistyped).empty());
  }
  // Getters take no record; selectors the power manager does not serve get nothing.
  EXPECT_EQ(Raw(pm::kSelectorGetVolume, {}).size(), 8u);
  EXPECT_TRUE(Raw(pm::kSelectorUnused, {}).empty());
  // A shutdown is not answered as a request: it arrives as a sent message and is put into words by
  // Notice.
  EXPECT_TRUE(Raw(pm::kSelectorShutdown, Of(pm::BootConditionRecord{})).empty());
}

// A getter needs no record: an empty request is answered with the record of its own type.
TEST_F(PowerManagerTest, GettersTakeNoRecordAndAnswerTheirOwn) {
  struct Case {
    int32_t selector;
    size_t size;
    int32_t type;
  };
  const Case cases[] = {
      {pm::kSelectorGetTime, sizeof(pm::TimeRecord), pm::kTypeTime},
      {pm::kSelectorGetTimeDif, sizeof(pm::TimeRecord), pm::kTypeTime},
      {pm::kSelectorGetVolume, sizeof(pm::ByteRecord), pm::kTypeVolume},
      {pm::kSelectorGetBootCondition, sizeof(pm::BootConditionRecord), pm::kTypeBootCondition},
      {pm::kSelectorGetBmnMode, sizeof(pm::HalfRecord), pm::kTypeBmnMode},
      {pm::kSelectorGetBmnSpecialMode, sizeof(pm::ByteRecord), pm::kTypeBmnSpecialMode},
      {pm::kSelectorGetPowerStatus, sizeof(pm::PowerStatusRecord), pm::kTypePowerStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const Bytes reply = Raw(c.selector, {});
    // Must stop the test on a mismatch, since the copy below reads four bytes of the reply.
    ASSERT_EQ(reply.size(), c.size);
    int32_t type = 0;
    std::memcpy(&type, reply.data(), sizeof type);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(PowerManagerTest, ShutdownAndPowerOffAreReported) {
  ASSERT_EQ(proxy.Shutdown(OBootCondition(3, -1, 7, 9)), 0);
  ASSERT_EQ(proxy.PowerOff(), 0);
  // Both went out as sent messages, in the order of the calls, and not through onCall.
  ASSERT_EQ(kernel.sent.size(), 2u);
  const Bytes& shutdown = kernel.sent[0].bytes;
  EXPECT_EQ(state.Notice(kernel.sent[0].target.selector, 100, shutdown.data(), shutdown.size()),
            "shutdown requested by oid 100, next boot condition 3 -1 7 9");
  // Power off carries no record, so a null pointer with length 0 is enough.
  EXPECT_EQ(state.Notice(kernel.sent[1].target.selector, 100, nullptr, 0),
            "power off requested by oid 100");
  // A record one byte short, or a full one under another selector, yields no text.
  EXPECT_EQ(state.Notice(pm::kSelectorShutdown, 100, shutdown.data(), shutdown.size() - 1), "");
  EXPECT_EQ(state.Notice(pm::kSelectorSetVolume, 100, shutdown.data(), shutdown.size()), "");
}

}  // namespace
