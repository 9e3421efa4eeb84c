/*
 * Checks OPowerManagerProxy against a fake kernel that records the bytes of each request and can
 * fill in the reply. A request first looks up the power manager by name, which fills the table of
 * service entries, and then sends its record either as a call with a reply or as a plain send. The
 * tests cover the records, the replies, the argument limits and the failures. The proxy presets
 * the reply before the call, so an answer that writes nothing still gives a defined result: 1 for
 * setters and 0 for getters. A final test goes through the VELOR functions, which share one proxy.
 */
#include "services/pm/power_manager_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "services/velor/velor_api.h"
#include "tests/support/fake_kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr OID kPowerManager = 77;

// Little-endian 32-bit words, as the records travel.
Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out;
  // Shifting takes the low byte first whatever the byte order of the host: 1028, which is 0x404,
  // becomes 04 04 00 00.
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// Copies the words over the start of a reply and leaves the rest as the proxy preset it. The reply
// must be at least as long as the words, since its size is not checked here.
void WriteWords(void* reply, std::initializer_list<uint32_t> words) {
  Bytes b = Words(words);
  std::memcpy(reply, b.data(), b.size());
}

// Registers the power manager and installs a callback that notes the reply size and otherwise
// leaves the reply alone, so that tests see the proxy's own presets unless they install another
// callback.
class PowerManagerProxyTest : public ::testing::Test {
 protected:
  PowerManagerProxyTest() {
    kernel.names["OPowerManager"] = {kPowerManager, 0};
    kernel.onCall = [this](OServiceEntry, const Bytes&, void*, size_t size) {
      replySizes.push_back(size);
      return OStatus{0};
    };
  }
  // Counts lookups by name in the kernel log, which shows whether the proxy reused its entries or
  // searched again.
  long Finds() const {
    return std::count(kernel.log.begin(), kernel.log.end(), "Find OPowerManager");
  }

  qbxtest::FakeKernel kernel;
  OPowerManagerProxy proxy;
  std::vector<size_t> replySizes;
};

// One request with all that should be seen of it at the kernel: entry, exact record bytes and
// reply size.
struct RecordCase {
  const char* name;
  std::function<OStatus(OPowerManagerProxy&)> request;
  int32_t selector;
  // Left empty for requests that carry no record, such as the getters without arguments.
  Bytes record;
  size_t replySize;   // 0 for a request sent without reply
  OStatus untouched;  // the result when the power manager leaves the reply as preset
};

TEST_F(PowerManagerProxyTest, EveryRequestSendsItsRecordToItsEntry) {
  // Stands for the caller's own entry; its two numbers reappear as the words 100 and 9 in the
  // records that carry a receiver.
  const OServiceEntry me{100, 9};
  OTime out;
  int8_t dif = 0;
  uint8_t byte = 0;
  uint16_t half = 0;
  uint32_t value = 0;
  OBootCondition boot;
  OPowerStatus status;
  // Single bytes are padded with zeros and not sign-extended, so a time difference of -3 travels
  // as 0xFD and -12 as 0xF4. SetTimeDif uses the record of SetTime with clock 0, and CancelAlarm
  // that of SetAlarm with clock 0 and time difference 127.
  const RecordCase cases[] = {
      {"SetTime", [](auto& p) { return p.SetTime(OTime(1000, -3)); }, 4, Words({1028, 1000, 0xFD}),
       8, 1},
      {"SetTimeDif", [](auto& p) { return p.SetTimeDif(-12); }, 5, Words({1028, 0, 0xF4}), 8, 1},
      {"SetVolume", [](auto& p) { return p.SetVolume(3); }, 6, Words({1035, 3}), 8, 1},
      {"SetMotorPower", [](auto& p) { return p.SetMotorPower(true); }, 7, Words({1031, 1}), 8, 1},
      {"SetPlunger", [](auto& p) { return p.SetPlunger(false); }, 8, Words({1032, 0}), 8, 1},
      {"SetBmnMode", [](auto& p) { return p.SetBmnMode(0xBEEF); }, 9, Words({1039, 0xBEEF}), 8, 1},
      {"SetBmnSpecialMode", [](auto& p) { return p.SetBmnSpecialMode(0x81); }, 30,
       Words({1040, 0x81}), 8, 1},
      {"GetTime", [&](auto& p) { return p.GetTime(&out); }, 10, {}, 12, 0},
      {"GetTimeDif", [&](auto& p) { return p.GetTimeDif(&dif); }, 11, {}, 12, 0},
      {"GetVolume", [&](auto& p) { return p.GetVolume(&byte); }, 12, {}, 8, 0},
      {"GetBootCondition", [&](auto& p) { return p.GetBootCondition(&boot); }, 13, {}, 20, 0},
      {"GetBmnMode", [&](auto& p) { return p.GetBmnMode(&half); }, 14, {}, 8, 0},
      {"GetBmnSpecialMode", [&](auto& p) { return p.GetBmnSpecialMode(&byte); }, 31, {}, 8, 0},
      {"GetPowerStatus", [&](auto& p) { return p.GetPowerStatus(&status); }, 15, {}, 24, 0},
      {"WriteDataStream", [&](auto& p) { return p.WriteDataStream(1, 0xA0, 0xB0, 6, me); }, 20,
       Words({1036, 1, 0xA0, 0xB0, 6, 100, 9}), 8, 1},
      {"ReadDataStream", [&](auto& p) { return p.ReadDataStream(4, 1, 2, 7, me); }, 21,
       Words({1036, 4, 1, 2, 7, 100, 9}), 8, 1},
      {"SetAlarm", [&](auto& p) { return p.SetAlarm(OTime(5000, 12), me); }, 16,
       Words({1033, 5000, 12, 100, 9}), 8, 1},
      {"CancelAlarm", [&](auto& p) { return p.CancelAlarm(me); }, 17, Words({1033, 0, 127, 100, 9}),
       8, 1},
      {"SetStationRegister", [](auto& p) { return p.SetStationRegister(14, 0xDEADBEEF); }, 22,
       Words({1037, 0, 14, 0xDEADBEEF}), 8, 1},
      {"GetStationRegister", [&](auto& p) { return p.GetStationRegister(3, &value); }, 23,
       Words({1037, 0, 3, 0}), 16, 1},
      {"ObservePowerStatus",
       [&](auto& p) {
         // The 16-bit fields are packed in pairs, the earlier one in the low half: 0x8020 and 1500
         // (0x05DC) make 0x05DC8020, and 8400 with -120 make 0xFF8820D0. The last word holds two
         // bytes, -9 as 0xF7 and volume 2 above it, giving 0x02F7.
         return p.ObservePowerStatus(
             OPowerStatus(0x80000001, 0x8020, 1500, 300, 2000, 8400, -120, -9, 2), me);
       },
       18, Words({1034, 100, 9, 0x80000001, 0x05DC8020, 0x07D0012C, 0xFF8820D0, 0x000002F7}), 8, 1},
      {"UnobservePowerStatus", [&](auto& p) { return p.UnobservePowerStatus(me); }, 19,
       Words({1034, 100, 9, 0, 0, 0, 0, 0}), 8, 1},
      {"Shutdown", [](auto& p) { return p.Shutdown(OBootCondition(3, -1, 7, 9)); }, 24,
       Words({1038, 3, 0xFFFFFFFF, 7, 9}), 0, 0},
      {"PowerOff", [](auto& p) { return p.PowerOff(); }, 25, {}, 0, 0},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    kernel.calls.clear();
    kernel.sent.clear();
    replySizes.clear();
    // A new proxy per row makes each request do its own lookup, so no row depends on entries
    // filled by an earlier one.
    OPowerManagerProxy fresh;
    EXPECT_EQ(c.request(fresh), c.untouched);
    const auto& records = c.replySize == 0 ? kernel.sent : kernel.calls;
    // The sum over both lists shows that the request went out once; the next check shows that it
    // took the right way, a send for Shutdown and PowerOff and a call for the others.
    ASSERT_EQ(kernel.calls.size() + kernel.sent.size(), 1u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, (OServiceEntry{kPowerManager, c.selector}));
    EXPECT_EQ(records[0].bytes, c.record);
    if (c.replySize != 0) {
      EXPECT_EQ(replySizes, std::vector<size_t>{c.replySize});
    }
  }
  EXPECT_EQ(kernel.console, "");  // the proxy logs nothing
}

// The variables start with values that differ from the presets, so the checks prove that a getter
// overwrites them even when nothing was written to the reply. Success therefore does not mean that
// the power manager supplied the value.
TEST_F(PowerManagerProxyTest, GettersLeaveThePresetWhenTheReplyIsUntouched) {
  OTime time(55, 3);
  int8_t dif = 5;
  uint8_t volume = 9, special = 9;
  uint16_t mode = 9;
  OBootCondition boot(1, 2, 3, 4);
  OPowerStatus status(1, 2, 3, 4, 5, 6, 7, 8, 9);
  ASSERT_EQ(proxy.GetTime(&time), 0);
  ASSERT_EQ(proxy.GetTimeDif(&dif), 0);
  ASSERT_EQ(proxy.GetVolume(&volume), 0);
  ASSERT_EQ(proxy.GetBmnMode(&mode), 0);
  ASSERT_EQ(proxy.GetBmnSpecialMode(&special), 0);
  ASSERT_EQ(proxy.GetBootCondition(&boot), 0);
  ASSERT_EQ(proxy.GetPowerStatus(&status), 0);
  EXPECT_EQ(time.GetClock(), 0);
  EXPECT_EQ(time.GetTimeDif(), 127);
  EXPECT_EQ(dif, 127);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(special, 0);
  // The boot condition has presets other than zero, 127, 10, 0 and 4, and a time difference of 127
  // stands for unset.
  EXPECT_EQ(boot.condition, 127);
  EXPECT_EQ(boot.value1, 10);
  EXPECT_EQ(boot.value2, 0u);
  EXPECT_EQ(boot.value3, 4);
  EXPECT_EQ(status.robotStatus, 0u);
  EXPECT_EQ(status.voltage, 0);
  EXPECT_EQ(status.volume, 0);
}

TEST_F(PowerManagerProxyTest, GettersCopyWhatThePowerManagerAnswered) {
  kernel.onCall = [](OServiceEntry target, const Bytes&, void* reply, size_t) {
    switch (target.selector) {
      // Both getters receive the same record: GetTime takes clock and time difference from it,
      // GetTimeDif only the byte 0xF7, which is -9.
      case 10:
      case 11: WriteWords(reply, {1028, 123456, 0xF7}); break;
      case 12: WriteWords(reply, {1035, 0x0103}); break;  // only the first byte is the volume
      // The upper bits are set on purpose: the mode is the low half, 0x1234, and the special mode
      // below is the low byte of 0x0281, 0x81.
      case 14: WriteWords(reply, {1039, 0xFFFF1234}); break;
      case 31: WriteWords(reply, {1040, 0x0281}); break;
      case 13: WriteWords(reply, {1038, 2, 0xFFFFFFFE, 40, 1}); break;
      case 15:
        // Unpacks in the same pairs as the observe record: 0x00640020 gives battery status 0x20
        // and capacity 100, 0x07D0012C gives 300 and 2000, and 0x0203 gives time difference 3 and
        // volume 2.
        WriteWords(reply, {1030, 0x00000012, 0x00640020, 0x07D0012C, 0x0000209C, 0x0203});
        break;
      // The word after 1037 is the status, here 5, and the last word is the register's value.
      case 23: WriteWords(reply, {1037, 5, 0, 42}); break;
    }
    return OStatus{0};  // no status word: a status the power manager writes is not read
  };
  OTime time;
  ASSERT_EQ(proxy.GetTime(&time), 0);
  EXPECT_EQ(time.GetClock(), 123456);
  EXPECT_EQ(time.GetTimeDif(), -9);
  int8_t dif = 0;
  ASSERT_EQ(proxy.GetTimeDif(&dif), 0);
  EXPECT_EQ(dif, -9);
  uint8_t byte = 0;
  ASSERT_EQ(proxy.GetVolume(&byte), 0);
  EXPECT_EQ(byte, 3);
  ASSERT_EQ(proxy.GetBmnSpecialMode(&byte), 0);
  EXPECT_EQ(byte, 0x81);
  uint16_t mode = 0;
  ASSERT_EQ(proxy.GetBmnMode(&mode), 0);
  EXPECT_EQ(mode, 0x1234);
  OBootCondition boot;
  ASSERT_EQ(proxy.GetBootCondition(&boot), 0);
  EXPECT_EQ(boot.condition, 2);
  EXPECT_EQ(boot.value1, -2);
  EXPECT_EQ(boot.value2, 40u);
  EXPECT_EQ(boot.value3, 1);
  OPowerStatus status;
  ASSERT_EQ(proxy.GetPowerStatus(&status), 0);
  EXPECT_EQ(status.robotStatus, 0x12u);
  EXPECT_EQ(status.batteryStatus, 0x20);
  EXPECT_EQ(status.remainingCapacity, 100);
  EXPECT_EQ(status.temperature, 300);
  EXPECT_EQ(status.fullyChargedCapacity, 2000);
  EXPECT_EQ(status.voltage, 8348);
  EXPECT_EQ(status.current, 0);
  EXPECT_EQ(status.timeDif, 3);
  EXPECT_EQ(status.volume, 2);
  // The station register's reply does carry a status: it is the result, and the value is taken.
  uint32_t value = 0;
  EXPECT_EQ(proxy.GetStationRegister(7, &value), 5);
  EXPECT_EQ(value, 42u);
}

TEST_F(PowerManagerProxyTest, OneLookupFillsEveryEntry) {
  // Before the first request the entries hold -1 in both numbers; asking for an entry does not
  // start a lookup.
  EXPECT_EQ(proxy.Entry(0), (OServiceEntry{-1, -1}));
  EXPECT_EQ(proxy.SetVolume(1), 1);
  EXPECT_EQ(proxy.PowerOff(), 0);
  uint32_t value = 0;
  EXPECT_EQ(proxy.GetStationRegister(0, &value), 1);
  EXPECT_EQ(Finds(), 1);
  // The table is not in selector order: 30 follows 9 and 31 follows 14, and the pairs 20, 21 and
  // 22, 23 stand before the 18, 19 of the observers. A slot number must therefore not be used to
  // work out a selector.
  const int32_t selectors[25] = {4,  5,  6,  7,  8,  9,  30, 10, 11, 12, 13, 14, 31,
                                 15, 20, 21, 16, 17, 22, 23, 18, 19, 24, 25, 34};
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(proxy.Entry(i), (OServiceEntry{kPowerManager, selectors[i]}));
  }
}

// A failed lookup is not remembered, so a proxy created before the power manager has registered
// starts to work once it has.
TEST_F(PowerManagerProxyTest, MissingPowerManagerGivesSixAndIsLookedUpAgain) {
  kernel.names.clear();
  OTime time(1, 1);
  EXPECT_EQ(proxy.SetVolume(2), 6);
  EXPECT_EQ(proxy.GetTime(&time), 6);
  EXPECT_EQ(proxy.Shutdown(OBootCondition()), 6);
  // The getter did not even store its presets: the caller's variable is written only after a call
  // that succeeded.
  EXPECT_EQ(time.GetClock(), 1);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_TRUE(kernel.sent.empty());
  EXPECT_EQ(proxy.Entry(24), (OServiceEntry{-1, -1}));
  // Three requests made three lookups; the look at entry 24 added none.
  EXPECT_EQ(Finds(), 3);

  kernel.names["OPowerManager"] = {kPowerManager, 0};
  EXPECT_EQ(proxy.SetVolume(2), 1);
  EXPECT_EQ(Finds(), 4);
  EXPECT_EQ(kernel.calls.size(), 1u);
}

// One argument at or just past a limit, tried with and without a power manager. The two results
// together show whether the argument or the lookup is checked first.
struct LimitCase {
  const char* name;
  std::function<OStatus(OPowerManagerProxy&)> request;
  OStatus found;    // with the power manager there
  OStatus missing;  // without it: 6 when the lookup comes first
  bool sends;       // whether the request goes out when the power manager is there
};

TEST_F(PowerManagerProxyTest, ArgumentLimitsBeforeOrAfterTheLookup) {
  const OServiceEntry me{100, 9};
  uint32_t value = 77;
  // Volume, time difference and register number are checked after the lookup, so without a power
  // manager even a bad value gives 6. Stream sizes are checked before it. Their limit depends on
  // kind and direction: writes take 6, 32 and 124 for kinds 1, 2 and 3, reads take 124, 32 and 7
  // for kinds 1, 3 and 4.
  const LimitCase cases[] = {
      {"volume 3", [](auto& p) { return p.SetVolume(3); }, 1, 6, true},
      {"volume 4", [](auto& p) { return p.SetVolume(4); }, 4, 6, false},
      {"volume 255", [](auto& p) { return p.SetVolume(255); }, 4, 6, false},
      {"time difference 12", [](auto& p) { return p.SetTimeDif(12); }, 1, 6, true},
      {"time difference -12", [](auto& p) { return p.SetTimeDif(-12); }, 1, 6, true},
      {"time difference 13", [](auto& p) { return p.SetTimeDif(13); }, 2, 6, false},
      {"time difference -13", [](auto& p) { return p.SetTimeDif(-13); }, 2, 6, false},
      {"time difference unset", [](auto& p) { return p.SetTimeDif(127); }, 2, 6, false},
      {"set register 14", [](auto& p) { return p.SetStationRegister(14, 1); }, 1, 6, true},
      {"set register 15", [](auto& p) { return p.SetStationRegister(15, 1); }, 4, 6, false},
      {"get register 15", [&](auto& p) { return p.GetStationRegister(15, &value); }, 4, 6, false},
      {"write kind 1 size 6", [&](auto& p) { return p.WriteDataStream(1, 0, 0, 6, me); }, 1, 6,
       true},
      {"write kind 1 size 7", [&](auto& p) { return p.WriteDataStream(1, 0, 0, 7, me); }, 4, 4,
       false},
      {"write kind 2 size 32", [&](auto& p) { return p.WriteDataStream(2, 0, 0, 32, me); }, 1, 6,
       true},
      {"write kind 2 size 33", [&](auto& p) { return p.WriteDataStream(2, 0, 0, 33, me); }, 4, 4,
       false},
      {"write kind 3 size 124", [&](auto& p) { return p.WriteDataStream(3, 0, 0, 124, me); }, 1, 6,
       true},
      {"write kind 3 size 125", [&](auto& p) { return p.WriteDataStream(3, 0, 0, 125, me); }, 4, 4,
       false},
      {"read kind 3 size 32", [&](auto& p) { return p.ReadDataStream(3, 0, 0, 32, me); }, 1, 6,
       true},
      {"read kind 3 size 33", [&](auto& p) { return p.ReadDataStream(3, 0, 0, 33, me); }, 4, 4,
       false},
      {"read kind 4 size 7", [&](auto& p) { return p.ReadDataStream(4, 0, 0, 7, me); }, 1, 6, true},
      {"read kind 4 size 8", [&](auto& p) { return p.ReadDataStream(4, 0, 0, 8, me); }, 4, 4,
       false},
      {"read kind 1 size 124", [&](auto& p) { return p.ReadDataStream(1, 0, 0, 124, me); }, 1, 6,
       true},
      {"read kind 1 size 125", [&](auto& p) { return p.ReadDataStream(1, 0, 0, 125, me); }, 4, 4,
       false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The second half of the previous row removed the name, so it is registered again here.
    kernel.names["OPowerManager"] = {kPowerManager, 0};
    kernel.calls.clear();
    OPowerManagerProxy there;
    EXPECT_EQ(c.request(there), c.found);
    EXPECT_EQ(kernel.calls.size(), c.sends ? 1u : 0u);

    kernel.names.clear();
    kernel.log.clear();
    // A second proxy is needed because the first keeps the entries it found and would still reach
    // the power manager.
    OPowerManagerProxy absent;
    EXPECT_EQ(c.request(absent), c.missing);
    // A size refused before the lookup does not even look.
    EXPECT_EQ(Finds(), c.missing == 6 ? 1 : 0);
  }
  // Both refusals of GetStationRegister, 4 and 6, leave the output as it was.
  EXPECT_EQ(value, 77u);
}

// A kernel failure is reported as 2 whatever the kernel's own status, here 9. It does not discard
// the entries, unlike in OFSProxy, so all six requests share one lookup.
TEST_F(PowerManagerProxyTest, FailedCallOrSendGivesTwoAndKeepsTheEntries) {
  kernel.callStatus = 9;
  kernel.onCall = nullptr;
  OTime time(5, 5);
  uint32_t value = 31;
  uint8_t volume = 8;
  EXPECT_EQ(proxy.SetVolume(1), 2);
  EXPECT_EQ(proxy.GetTime(&time), 2);
  EXPECT_EQ(proxy.GetVolume(&volume), 2);
  EXPECT_EQ(proxy.GetStationRegister(2, &value), 2);
  // The outputs keep 5, 8 and 31: neither a preset nor part of a reply reaches the caller when the
  // call fails.
  EXPECT_EQ(time.GetClock(), 5);
  EXPECT_EQ(volume, 8);
  EXPECT_EQ(value, 31u);

  // Shutdown and PowerOff are sent without a reply, so callStatus does not touch them and they
  // need a failure of their own.
  kernel.sendStatus = 9;
  EXPECT_EQ(proxy.Shutdown(OBootCondition()), 2);
  EXPECT_EQ(proxy.PowerOff(), 2);
  EXPECT_EQ(Finds(), 1);
  EXPECT_EQ(proxy.Entry(0), (OServiceEntry{kPowerManager, 4}));
  EXPECT_EQ(kernel.console, "");  // no log line, unlike the other proxies
}

TEST_F(PowerManagerProxyTest, VelorFunctionsUseTheProcessWideProxy) {
  EXPECT_EQ(VELOR::PMInstance(), VELOR::PMInstance());
  EXPECT_EQ(VELOR::SetVolumeSwitch(2), 1);
  EXPECT_EQ(VELOR::SetVolumeSwitch(4), 4);
  EXPECT_EQ(VELOR::SetTimeDifference(-5), 1);
  EXPECT_EQ(VELOR::SetTimeDifference(13), 2);
  // Four functions ran but only two requests went out: volume 4 and time difference 13 were
  // refused by the proxy.
  ASSERT_EQ(kernel.calls.size(), 2u);
  EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{kPowerManager, 6}));
  EXPECT_EQ(kernel.calls[0].bytes, Words({1035, 2}));
  EXPECT_EQ(kernel.calls[1].target, (OServiceEntry{kPowerManager, 5}));
  // -5 travels as the zero-padded byte 0xFB.
  EXPECT_EQ(kernel.calls[1].bytes, Words({1028, 0, 0xFB}));
}

}  // namespace
