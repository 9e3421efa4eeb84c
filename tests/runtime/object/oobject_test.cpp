/*
 * Feeds hand-built life cycle messages to the entry functions of an object and follows them to the
 * hook, the reply and the end of the invocation. Probe overrides the hooks and gives each a
 * different status, so the reply shows which one ran. The plain form ends with ExitInvocation and
 * the Kinex form with EndOfEntry. Destroying an OObject also calls the service manager, which an
 * OSystemObject does not.
 */
#include "runtime/object/oobject.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/object/entry_glue.h"
#include "runtime/object/osystem_object.h"
#include "runtime/startup/object_startup.h"
#include "tests/support/fake_kernel.h"

namespace {

// Packs the values as consecutive 4-byte words in host byte order, the form in which messages and
// replies are compared here.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.begin(), bytes.size());
  return bytes;
}

// Each hook records the event and answers its own status.
template <typename Base>
class Probe : public Base {
 public:
  OStatus DoInit(const OSystemEvent& e) override { return Seen("DoInit", e, 10); }
  OStatus DoStart(const OSystemEvent& e) override { return Seen("DoStart", e, 11); }
  OStatus DoStop(const OSystemEvent& e) override { return Seen("DoStop", e, 12); }
  OStatus DoDestroy(const OSystemEvent& e) override { return Seen("DoDestroy", e, 13); }

  std::string hook;
  unsigned long reason = 0;

 private:
  OStatus Seen(const char* name, const OSystemEvent& e, OStatus status) {
    hook = name;
    reason = e.Reason();
    return status;
  }
};

// The entry templates take the object itself as an argument, which requires static storage. Both
// objects are therefore built before a test creates its kernel, and a test that depends on the oid
// has to assign myOID_ itself.
Probe<OObject> robotObject;
Probe<OSystemObject> systemObject;

TEST(OObject, ConstructorAsksTheKernelForItsOid) {
  {
    qbxtest::FakeKernel kernel;
    kernel.self = 77;
    Probe<OObject> object;
    EXPECT_EQ(object.myOID_, 77);
  }
  Probe<OObject> withoutKernel;
  EXPECT_EQ(withoutKernel.myOID_, -1);
}

struct LifeCycleCase {
  ObjectEntryFunction entry;
  const char* hook;
  OStatus status;
};

TEST(OObject, LifeCycleEntriesRunTheHookAndReplyItsStatus) {
  const LifeCycleCase cases[] = {
      {&LifeCycleEntry<robotObject, LifeCycle::kInit>, "DoInit", 10},
      {&LifeCycleEntry<robotObject, LifeCycle::kStart>, "DoStart", 11},
      {&LifeCycleEntry<robotObject, LifeCycle::kStop>, "DoStop", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    qbxtest::FakeKernel kernel;
    // Word 1 is the reason, so the hook must see 5.
    auto message = Words({0, 5, 0});
    c.entry(message.data());
    EXPECT_EQ(robotObject.hook, c.hook);
    EXPECT_EQ(robotObject.reason, 5u);
    ASSERT_EQ(kernel.replies.size(), 1u);
    EXPECT_EQ(kernel.replies[0].bytes, Words({2, c.status}));
    // The reply has to go out first, because ExitInvocation ends the handling of the message.
    EXPECT_EQ(kernel.log, (std::vector<std::string>{"Reply", "ExitInvocation"}));
  }
}

TEST(OObject, DestroyCleansUpServiceEntriesEvenWhenDoDestroyFails) {
  qbxtest::FakeKernel kernel;
  kernel.names["OServiceManager"] = {30, -1};
  robotObject.myOID_ = 100;
  auto message = Words({3, 0, 0});
  LifeCycleEntry<robotObject, LifeCycle::kDestroy>(message.data());
  ASSERT_EQ(kernel.calls.size(), 1u);
  EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{30, 5}));
  // The record names the object by the oid set above. The hook's 13 neither prevents this call nor
  // gets lost, since it is still the status in the reply.
  EXPECT_EQ(kernel.calls[0].bytes, Words({4, 100}));
  ASSERT_EQ(kernel.replies.size(), 1u);
  EXPECT_EQ(kernel.replies[0].bytes, Words({2, 13}));
}

TEST(OSystemObject, DestroyRepliesWithoutTouchingTheServiceManager) {
  qbxtest::FakeKernel kernel;
  // The manager can be found, so an empty call list means that it was not asked, not that the
  // lookup failed.
  kernel.names["OServiceManager"] = {30, -1};
  auto message = Words({3, 0, 0});
  LifeCycleEntry<systemObject, LifeCycle::kDestroy>(message.data());
  EXPECT_TRUE(kernel.calls.empty());
  ASSERT_EQ(kernel.replies.size(), 1u);
  EXPECT_EQ(kernel.replies[0].bytes, Words({2, 13}));
}

TEST(OObject, KinexFormCarriesTheParameterAndEndsWithEndOfEntry) {
  qbxtest::FakeKernel kernel;
  auto message = Words({1, 9, 4, 0x1234});
  KinexLifeCycleEntry<robotObject, LifeCycle::kStart>(message.data());
  EXPECT_EQ(robotObject.hook, "DoStart");
  EXPECT_EQ(robotObject.reason, 9u);
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"Reply", "EndOfEntry"}));

  OSystemEvent withParam = KinexLifeCycleEvent(message.data());
  EXPECT_EQ(withParam.ParamSize(), 4u);
  // Word 2 gives the parameter size and the parameter starts at byte 12. The event points into the
  // message instead of copying it, so the message must outlive the event.
  EXPECT_EQ(withParam.Param(), message.data() + 12);
  auto noParam = Words({1, 9, 0, 0x1234});
  EXPECT_EQ(KinexLifeCycleEvent(noParam.data()).Param(), nullptr);
  // The plain form ignores the parameter words, even in a message that carries them.
  EXPECT_EQ(LifeCycleEvent(message.data()).Param(), nullptr);
}

}  // namespace

// With the terminator as its single row, the table makes GetEntryBySelector answer null for every
// selector.
ObjectEntry ObjectEntryTable[] = {{kEntryTableEnd, &ObjectStartup}};
ObjectEntryFunction GetEntryBySelector(int selector) {
  return ScanEntryTable(ObjectEntryTable, selector);
}
