#include "runtime/object/service_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/fake_kernel.h"

namespace {

class Plain : public OObject {};

// A service manager at {30, 4} that answers every registration with `status`.
struct Manager {
  explicit Manager(int32_t status) {
    kernel.names["OServiceManager"] = {30, -1};
    kernel.onCall = [status](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t size) {
      const int32_t answer[2] = {2, status};
      std::memcpy(reply, answer, std::min(size, sizeof answer));
      return OStatus{0};
    };
  }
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

}  // namespace
