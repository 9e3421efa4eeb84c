// The wireless card queries against the host's stand-in driver, on the real kernel; and the
// selectors 0-3 of a system object that keeps its life cycle apart, beside a framework object's
// life-cycle entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

// Each query calls the driver at its own selector (MAC address 2, Ethernet statistics 6, WLAN
// settings 18, WLAN statistics 28) with a request of the record's size, gets the whole record
// and returns the record's last word, the driver's status.
TEST(WlanSystem, EachQueryCallsTheDriverAtItsSelectorAndReturnsTheRecordsStatus) {
  auto run = qbxtest::BootSystem(
      "program WLANDriver WLANDriver\n"
      "program Client wlan_client\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("Client"),
            (Lines{"GetMACAddress -> 0, selectors: 2, record 025142580001" + Zeros(10),
                   "GetEtherStatistics -> 0, selectors: 6, record " + Zeros(44),
                   "GetWLANSettings -> 0, selectors: 18, record " + Zeros(104),
                   "GetWLANStatistics -> 0, selectors: 28, record " + Zeros(24)}));
  EXPECT_EQ(run.LogOf("WLANDriver: "),
            (Lines{"WLANDriver: started as oid 1",
                   "WLANDriver: entry table registered (4 entries, life cycle apart)",
                   "WLANDriver: start-up follow-up {13, 4}", "WLANDriver: end of start-up",
                   "WLANDriver: Init -> status 0", "WLANDriver: Start -> status 0",
                   "WLANDriver: Stop -> status 0", "WLANDriver: Destroy -> status 0"}));
}

// Only the kernel calls a framework object's life-cycle entries: another object's message to
// selectors 0-3 gets 16. A system object that keeps its life cycle apart serves them as ordinary
// entries: the driver answers at 2, has no entry at 0 (5) and refuses a request of the wrong size
// (it answers nothing: 7).
TEST(WlanSystem, SelectorsZeroToThreeAreOrdinaryEntriesOnlyOfAnObjectWithItsLifeCycleApart) {
  auto run = qbxtest::BootSystem(
      "program WLANDriver WLANDriver\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:WLANDriver:2:0,0,0 call:WLANDriver:0 call:WLANDriver:2 "
      "send:A:2 call:A:0\n");
  Lines actions;
  bool on = false;
  for (const auto& l : run.Console("B")) {
    if (l == "DoStop") break;
    if (on) actions.push_back(l);
    if (l == "DoStart") on = true;
  }
  EXPECT_EQ(actions,
            (Lines{"call:WLANDriver:2:0,0,0 -> status 0 reply 58425102 00000100 00000000 00000000",
                   "call:WLANDriver:0 -> status 5 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:WLANDriver:2 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "send:A:2 -> status 16 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:0 -> status 16 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee"}));
  EXPECT_EQ(run.Console("WLANDriver"),
            Lines{"WLANDriver: refused a request of 4 bytes on selector 2 from oid 3"});
  // A took its life cycle from the kernel alone.
  EXPECT_EQ(run.Console("A"), (Lines{"library static ready", "constructed as oid 2",
                                     "DoInit reason 0", "DoStart", "DoStop", "DoDestroy"}));
}

}  // namespace
