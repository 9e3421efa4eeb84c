#include "runtime/object/service_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

class Plain : public OObject {};

// A service manager at {30, 4} that answers every registration with `status`.
struct Manager {
  explicit Manager(int32_t status) : Manager(status, kEvery) {}
  // Answers registration request `refused` (0 the first) with `status`, the others with 0.
  Manager(int32_t status, size_t refused) {
    kernel.names["OServiceManager"] = {30, -1};
    kernel.onCall = [this, status, refused](OServiceEntry, const std::vector<uint8_t>&, void* reply,
                                            size_t size) {
      const size_t request = requests++;
      const int32_t answer[2] = {2, refused == kEvery || refused == request ? status : 0};
      std::memcpy(reply, answer, std::min(size, sizeof answer));
      return OStatus{0};
    };
  }
  static constexpr size_t kEvery = SIZE_MAX;
  // The entry and name of the registration request `i`.
  OServiceEntry Entry(size_t i) const {
    int32_t words[3];
    std::memcpy(words, kernel.calls.at(i).bytes.data(), sizeof words);
    return {words[1], words[2]};
  }
  std::string Name(size_t i) const {
    return reinterpret_cast<const char*>(kernel.calls.at(i).bytes.data() + 12);
  }
  qbxtest::FakeKernel kernel;
  size_t requests = 0;
};

// The name goes to the manager with the first selector; only a service it takes gets the second
// selector as its ready or notify entry, and the manager's refusal is what the caller learns.
TEST(ServiceRegistration, TheSecondEntryIsSetOnlyWhenTheManagerTakesTheName) {
  const struct {
    const char* name;
    bool subject;
    int32_t answer;
    OServiceEntry entry;
  } cases[] = {
      {"A.Out.Rec.S", true, 0, {100, 5}},
      {"A.In.Rec.O", false, 0, {100, 5}},
      {"A.Out.Rec.S", true, 6, {-1, -1}},
      {"A.In.Rec.O", false, 29, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(c.answer));
    Manager manager(c.answer);
    Plain object;
    OSubject subject;
    OObserver observer;
    const OStatus status = c.subject ? RegisterSubjectService(object, subject, c.name, 4, 5)
                                     : RegisterObserverService(object, observer, c.name, 4, 5);
    EXPECT_EQ(status, c.answer);
    ASSERT_EQ(manager.kernel.calls.size(), 1u);
    EXPECT_EQ(manager.kernel.calls[0].target, (OServiceEntry{30, 4}));
    EXPECT_EQ(manager.Entry(0), (OServiceEntry{100, 4}));
    EXPECT_EQ(manager.Name(0), c.name);
    EXPECT_EQ(c.subject ? subject.ReadyEntry() : observer.NotifyEntry(), c.entry);
    EXPECT_EQ(manager.kernel.console, "");
  }
}

// A subject that already has an observer keeps its ready entry: the caller learns that status,
// though the manager took the name.
TEST(ServiceRegistration, AnEntryThatCannotBeSetAnyMoreIsReported) {
  Manager manager(0);
  Plain object;
  OSubject subject;
  ASSERT_EQ(subject.SetReadyEntry({100, 9}), 0);
  OControlMessage add;
  add.command = objcommCMD_ADD;
  add.observer = {200, 21};
  std::strcpy(add.name, "Peer");
  manager.kernel.sender = {200, 0};
  ASSERT_EQ(subject.ControlHandler(add, 0), oSUCCESS);
  manager.kernel.console.clear();

  EXPECT_EQ(RegisterSubjectService(object, subject, "A.Out.Rec.S", 4, 5), 7);
  EXPECT_EQ(manager.kernel.calls.size(), 1u);
  EXPECT_EQ(subject.ReadyEntry(), (OServiceEntry{100, 9}));
}

// An object's table of three services, the second of them refused by the manager with 6: every
// service is offered past the refusal, or the offers end at it with its status; either way the
// refusal is handed to the object once, with its row.
TEST(ServiceRegistration, ATableGoesOnPastARefusalOrEndsAtIt) {
  const struct {
    const char* label;
    bool untilRefused;
    size_t requests;
    OServiceEntry lastReady;
  } cases[] = {
      {"every service", false, 3, {100, 9}},
      {"until refused", true, 2, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Manager manager(6, 1);
    Plain object;
    OSubject first, last;
    OObserver second;
    const ServiceOffer table[] = {
        SubjectOffer(first, "A.First.Rec.S", 4, 5),
        ObserverOffer(second, "A.Second.Rec.O", 6, 7, "SecondObserver"),
        SubjectOffer(last, "A.Last.Rec.S", 8, 9),
    };
    std::vector<std::string> refusals;
    auto refused = [&refusals](const ServiceOffer& offer, OStatus status) {
      refusals.push_back(std::string(offer.name) + " " + offer.label + " " +
                         std::to_string(status));
    };
    if (c.untilRefused) {
      EXPECT_EQ(RegisterServicesUntilRefused(object, table, refused), 6);
    } else {
      RegisterEveryService(object, table, refused);
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{"A.Second.Rec.O SecondObserver 6"}));
    ASSERT_EQ(manager.kernel.calls.size(), c.requests);
    EXPECT_EQ(manager.Entry(1), (OServiceEntry{100, 6}));
    EXPECT_EQ(manager.Name(1), "A.Second.Rec.O");
    EXPECT_EQ(first.ReadyEntry(), (OServiceEntry{100, 5}));
    EXPECT_EQ(second.NotifyEntry(), (OServiceEntry{-1, -1}));
    EXPECT_EQ(last.ReadyEntry(), c.lastReady);
    EXPECT_EQ(manager.kernel.console, "");
  }
}

// A table the manager takes whole: every entry set, nothing handed to the object, success.
TEST(ServiceRegistration, ATableTakenWholeSetsEveryEntry) {
  Manager manager(0);
  Plain object;
  OSubject subject;
  OObserver observer;
  const ServiceOffer table[] = {
      ObserverOffer(observer, "A.In.Rec.O", 10, 11),
      SubjectOffer(subject, "A.Out.Rec.S", 12, 13),
  };
  int refusals = 0;
  EXPECT_EQ(RegisterServicesUntilRefused(object, table,
                                         [&refusals](const ServiceOffer&, OStatus) { ++refusals; }),
            oSUCCESS);
  EXPECT_EQ(refusals, 0);
  ASSERT_EQ(manager.kernel.calls.size(), 2u);
  EXPECT_EQ(manager.Entry(0), (OServiceEntry{100, 10}));
  EXPECT_EQ(manager.Entry(1), (OServiceEntry{100, 12}));
  EXPECT_EQ(observer.NotifyEntry(), (OServiceEntry{100, 11}));
  EXPECT_EQ(subject.ReadyEntry(), (OServiceEntry{100, 13}));
}

}  // namespace
