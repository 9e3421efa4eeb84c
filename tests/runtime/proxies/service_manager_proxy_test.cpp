/*
 * Runs the service and object manager proxies against a fake kernel that records each call and,
 * where a test sets onCall, writes the answer. A service manager request finds the manager by
 * name, keeps its oid, sends a record to the request's own selector and returns the status from
 * the reply. Failures differ by stage: 29 when the name is not found, 2 when the call itself
 * fails, and otherwise whatever the manager answered.
 */
#include "runtime/proxies/service_manager_proxy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/proxies/object_manager_proxy.h"
#include "tests/support/fake_kernel.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.begin(), bytes.size());
  return bytes;
}

// Answers every call with status `status` in word 1.
auto ReplyStatus(int32_t status) {
  // The status is captured by value because the lambda outlives this function. The returned 0
  // means that the call worked, which is separate from the status in the reply. Buffers under 8
  // bytes have no word 1 and stay untouched.
  return [status](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t size) {
    if (size >= 8) std::memcpy(static_cast<uint8_t*>(reply) + 4, &status, 4);
    return OStatus{0};
  };
}

TEST(ServiceManagerProxy, RequestsCarryTheirRecordsToTheirSelectors) {
  struct Case {
    const char* name;
    std::function<OStatus(OServiceManagerProxy&)> request;
    int32_t selector;
    std::vector<uint8_t> record;
  };
  std::vector<uint8_t> registration = Words({9, 100, 6});
  // Three words take 12 bytes, which leaves 128 for the name. The zero fill also ends the string,
  // as the copy below takes its 25 characters without a terminator.
  registration.resize(140, 0);
  std::memcpy(registration.data() + 12, "Kinex.Move.KinexMessage.O", 25);
  // clang-format off
  const Case cases[] = {
      {"register", [](auto& p) { return p.RegisterServiceEntry({100, 6}, "Kinex.Move.KinexMessage.O"); },
       4, registration},
      {"clean up", [](auto& p) { return p.CleanUpServiceEntriesOf(100); }, 5, Words({4, 100})},
      {"connect", [](auto& p) { return p.Connect(); }, 6, Words({0})},
      {"disconnect", [](auto& p) { return p.Disconnect(); }, 7, Words({0})},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qbxtest::FakeKernel kernel;
    kernel.names["OServiceManager"] = {30, -1};
    kernel.onCall = ReplyStatus(0);
    OServiceManagerProxy proxy;
    EXPECT_EQ(c.request(proxy), 0);
    ASSERT_EQ(kernel.calls.size(), 1u);
    EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{30, c.selector}));
    EXPECT_EQ(kernel.calls[0].bytes, c.record);
  }
}

TEST(ServiceManagerProxy, LooksUpOnceAndPassesTheReplyStatus) {
  qbxtest::FakeKernel kernel;
  kernel.names["OServiceManager"] = {30, -1};
  kernel.onCall = ReplyStatus(7);
  OServiceManagerProxy proxy;
  EXPECT_EQ(proxy.Connect(), 7);
  EXPECT_EQ(proxy.Disconnect(), 7);
  // One lookup serves both requests, since the first leaves the oid in the proxy.
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"Find OServiceManager", "Call", "Call"}));
}

TEST(ServiceManagerProxy, ReplyLeftUntouchedReadsAsStatusOne) {
  qbxtest::FakeKernel kernel;
  kernel.names["OServiceManager"] = {30, -1};
  OServiceManagerProxy proxy;
  // Nothing writes the reply here, so the 1 is what the reply held before the call. A manager that
  // answers nothing is thus not mistaken for success.
  EXPECT_EQ(proxy.CleanUpServiceEntriesOf(5), 1);
}

TEST(ServiceManagerProxy, MissingServiceManagerGives29AndIsLookedUpAgain) {
  qbxtest::FakeKernel kernel;
  OServiceManagerProxy proxy;
  // A failed lookup is not remembered: oid stays -1, so the same proxy finds the manager once its
  // name appears.
  EXPECT_EQ(proxy.RegisterServiceEntry({100, 4}, "A.B.C.S"), 29);
  EXPECT_EQ(proxy.oid, -1);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_EQ(kernel.console, "");
  kernel.names["OServiceManager"] = {30, -1};
  kernel.onCall = ReplyStatus(0);
  EXPECT_EQ(proxy.RegisterServiceEntry({100, 4}, "A.B.C.S"), 0);
  EXPECT_EQ(proxy.oid, 30);
  EXPECT_EQ(kernel.calls.size(), 1u);
}

TEST(ServiceManagerProxy, FailedCallIsLoggedAndGivesFail) {
  qbxtest::FakeKernel kernel;
  kernel.names["OServiceManager"] = {30, -1};
  kernel.callStatus = 8;
  OServiceManagerProxy proxy;
  // The kernel's 8 shows up just in the log line, and the caller gets the general 2.
  EXPECT_EQ(proxy.Connect(), 2);
  // No system logger here, so osyslog prints the line locally.
  EXPECT_EQ(kernel.console,
            "[oid:00000064,prio:1] OServiceManagerProxy::Connect() : Call() error 8\n");
  EXPECT_EQ(proxy.oid, 30);  // the next request goes to the same object again
}

TEST(ObjectManagerProxy, LookupKeepsTheEntryOrClearsIt) {
  qbxtest::FakeKernel kernel;
  OObjectManagerProxy proxy;
  EXPECT_EQ(proxy.UpdateServiceEntry(), 29);
  EXPECT_EQ(proxy.entry, (OServiceEntry{-1, -1}));
  kernel.names["OObjectManager"] = {31, -1};
  EXPECT_EQ(proxy.UpdateServiceEntry(), 0);
  // The lookup supplies the oid 31, while selector 4 comes from the proxy.
  EXPECT_EQ(proxy.entry, (OServiceEntry{31, 4}));
  kernel.names.clear();
  // Each update looks the name up again, and a failure clears the entry found earlier, so no stale
  // target remains.
  EXPECT_EQ(proxy.UpdateServiceEntry(), 29);
  EXPECT_EQ(proxy.entry, (OServiceEntry{-1, -1}));
}

}  // namespace
