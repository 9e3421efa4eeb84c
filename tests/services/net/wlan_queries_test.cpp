// The wireless card queries over the fake kernel, with and without a driver.
#include "services/net/wlan_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

// One row per card query, so both tests run the same checks on all four; the record is passed as
// raw memory and cast back to its type in run.
struct Query {
  const char* name;
  int32_t entry;  // the driver's entry: the query number
  // Size of the whole record in bytes, with the driver's status in its last four.
  size_t size;
  std::function<int(void*)> run;
};

const Query kQueries[] = {
    {"GetMACAddress", 2, 16,
     [](void* r) { return NXL507C3_GetMACAddress(static_cast<NXL507C3MACAddress*>(r)); }},
    {"GetEtherStatistics", 6, 44,
     [](void* r) { return NXL507C3_GetEtherStatistics(static_cast<NXL507C3EtherStatistics*>(r)); }},
    {"GetWLANSettings", 18, 104,
     [](void* r) { return NXL507C3_GetWLANSettings(static_cast<NXL507C3WLANSettings*>(r)); }},
    {"GetWLANStatistics", 28, 24,
     [](void* r) { return NXL507C3_GetWLANStatistics(static_cast<NXL507C3WLANStatistics*>(r)); }},
};

TEST(WlanQueries, TheDriverFillsTheRecordAndItsStatusIsReturned) {
  for (const Query& q : kQueries) {
    SCOPED_TRACE(q.name);
    qbxtest::FakeKernel kernel;
    kernel.names["WLANDriver"] = {61, 0};
    kernel.onCall = [&](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t size) {
      EXPECT_EQ(size, q.size);
      auto* bytes = static_cast<uint8_t*>(reply);
      bytes[0] = 0xA1;
      int32_t status = ETHER_RCV_IDLE;
      std::memcpy(bytes + size - 4, &status, 4);
      return OStatus{0};
    };
    std::vector<uint8_t> record(q.size, 0xEE);
    // The 9 is ETHER_RCV_IDLE, taken from the record's status word; the call itself succeeded with
    // 0.
    EXPECT_EQ(q.run(record.data()), 9);
    ASSERT_EQ(kernel.calls.size(), 1u);
    EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{61, q.entry}));
    // The request is all zeros although the record holds 0xEE, so the caller's old contents are
    // not sent to the driver.
    EXPECT_EQ(kernel.calls[0].bytes, std::vector<uint8_t>(q.size, 0));
    std::vector<uint8_t> expected(q.size, 0xEE);
    expected[0] = 0xA1;
    // The status as a little-endian word: 9 in its lowest byte, then three zeros.
    expected[q.size - 4] = 9;
    expected[q.size - 3] = expected[q.size - 2] = expected[q.size - 1] = 0;
    EXPECT_EQ(record, expected);  // bytes the driver leaves alone keep the caller's values

    // The driver is looked up again on every call.
    EXPECT_EQ(q.run(record.data()), 9);
    EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "Find WLANDriver"), 2);
  }
}

// Three failures in turn: no driver, a call that fails after the reply was written, and a null
// record. The kernel's own status 3 is not passed on.
TEST(WlanQueries, FailuresReturnOneAndLeaveTheRecordUntouched) {
  for (const Query& q : kQueries) {
    SCOPED_TRACE(q.name);
    qbxtest::FakeKernel kernel;
    std::vector<uint8_t> record(q.size, 0xEE);
    EXPECT_EQ(q.run(record.data()), 1);  // no driver
    EXPECT_TRUE(kernel.calls.empty());

    kernel.names["WLANDriver"] = {61, 0};
    kernel.onCall = [](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t size) {
      // A query that let the reply reach the record before testing the call's status would leave
      // zeros there instead of 0xEE.
      std::memset(reply, 0, size);  // written, then the call fails
      return OStatus{3};
    };
    EXPECT_EQ(q.run(record.data()), 1);
    EXPECT_EQ(record, std::vector<uint8_t>(q.size, 0xEE));
    EXPECT_EQ(q.run(nullptr), 1);
    // Still the one failed call: the null record is refused before the kernel is asked.
    EXPECT_EQ(kernel.calls.size(), 1u);
  }
}

}  // namespace
