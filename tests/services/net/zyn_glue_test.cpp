// The network toolkit glue over the fake kernel: references, environment messages, shared buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "services/net/zyn_env_msg.h"
#include "services/net/zyn_refs.h"
#include "services/net/zyn_shared_buffer.h"
#include "tests/support/fake_kernel.h"

namespace {

// Copies the word out instead of casting, as a byte vector promises no int32_t at an arbitrary
// offset; the caller must keep offset + 4 within the bytes.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t word;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

// A toolkit message: the head, then the message's own fields.
struct PingMessage {
  // The head must stay first: Send and Call are invoked on it with the size of the whole message
  // and take the payload from the memory right behind it. 36 bytes of head and 8 of payload make
  // the 44 checked below.
  zynEnvMsg head;
  int32_t payload[2];
};

TEST(ZynModuleRef, PrintsTheReferenceAsAnAddress) {
  std::ostringstream os;
  // The first part is printed in hex and the second in decimal whatever the stream's base, so 10
  // does not become a. The 255 at the end shows that the stream's own base is left as it was.
  os << zynModuleRef{0x1234ABCD, 17} << " " << std::hex << zynModuleRef{0, 10} << " " << 255;
  EXPECT_EQ(os.str(), "[0x1234abcd|17] [0x0|10] ff");
}

TEST(ZynStackRef, FindsTheStackByName) {
  qbxtest::FakeKernel kernel;
  // The 7 stored with the name is not taken over; the reference's word is 0 whether or not the
  // stack is found.
  kernel.names["IPStack"] = {42, 7};
  zynStackRef found("IPStack");
  EXPECT_EQ(found.oid, 42);
  EXPECT_EQ(found.word, 0);
  zynStackRef missing("NoStack");
  EXPECT_EQ(missing.oid, -1);
  EXPECT_EQ(missing.word, 0);
}

class ZynEnvMsgTest : public ::testing::Test {
 protected:
  ZynEnvMsgTest() {
    kernel.self = 0x51;
    kernel.names["IPStack"] = {42, 0};
    // These are static and outlive a test, so without the reset a later test would see an id
    // fetched earlier and the count of WhoAmI would depend on the test order.
    zynEnvMsg::myOID = -1;
    zynEnvMsg::myOIDValid = 0;
    message.head.selector = 9;
    message.payload[0] = 0x1111;
    message.payload[1] = 0x2222;
  }
  qbxtest::FakeKernel kernel;
  PingMessage message{};
};

TEST_F(ZynEnvMsgTest, SendFillsTheHeadAndAsksTheOwnOIDOnce) {
  zynStackRef stack("IPStack");
  EXPECT_EQ(message.head.Send(stack, 77, -5, sizeof message), 0);
  EXPECT_EQ(message.head.Send(stack, 78, 6, sizeof message), 0);
  ASSERT_EQ(kernel.sent.size(), 2u);
  // The message's selector picks the entry at the stack, so it must be set before sending.
  EXPECT_EQ(kernel.sent[0].target, (OServiceEntry{42, 9}));
  const std::vector<uint8_t>& bytes = kernel.sent[0].bytes;
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(WordAt(bytes, 0), 9);
  // Send writes the sender's own id at 16, the size at 20, a 0 at 24 and its two arguments at 28
  // and 32; the payload follows unchanged.
  EXPECT_EQ(WordAt(bytes, 16), 0x51);
  EXPECT_EQ(WordAt(bytes, 20), 44);
  EXPECT_EQ(WordAt(bytes, 24), 0);
  EXPECT_EQ(WordAt(bytes, 28), 77);
  EXPECT_EQ(WordAt(bytes, 32), -5);
  EXPECT_EQ(WordAt(bytes, 36), 0x1111);
  EXPECT_EQ(WordAt(kernel.sent[1].bytes, 28), 78);
  // Two sends but one question: the id is kept in myOID once it is known.
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "WhoAmI"), 1);

  kernel.sendStatus = 3;
  // Any kernel failure is reduced to 1, here from status 3.
  EXPECT_EQ(message.head.Send(stack, 77, 0, sizeof message), 1);
  EXPECT_EQ(zynEnvMsg::Receive(&message.head), &message.head);
}

TEST_F(ZynEnvMsgTest, CallTakesTheReplyIntoTheMessage) {
  zynStackRef stack("IPStack");
  std::vector<uint8_t> request;
  kernel.onCall = [&](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                      size_t size) {
    EXPECT_EQ(target, (OServiceEntry{42, 9}));
    EXPECT_EQ(size, sizeof(PingMessage));
    // Kept for the checks after the call, because the reply overwrites the message: payload[1] was
    // sent as 0x2222 and comes back as 0x3333.
    request = req;
    static_cast<PingMessage*>(reply)->payload[1] = 0x3333;
    return OStatus{0};
  };
  EXPECT_EQ(message.head.Call(stack, sizeof message), 0);
  ASSERT_EQ(request.size(), 44u);
  EXPECT_EQ(WordAt(request, 16), 0x51);
  EXPECT_EQ(WordAt(request, 20), 44);
  // The word at 24 is 1 for a call and 0 for a plain send.
  EXPECT_EQ(WordAt(request, 24), 1);
  EXPECT_EQ(WordAt(request, 40), 0x2222);
  EXPECT_EQ(message.payload[1], 0x3333);

  kernel.onCall = nullptr;
  kernel.callStatus = 9;
  EXPECT_EQ(message.head.Call(stack, sizeof message), 1);
}

TEST(ZynSharedBuffer, MapFindsTheDataBehindTheHead) {
  qbxtest::FakeKernel kernel;
  MemoryRegionID region = kernel.MakeForeignRegion(64);
  zynSharedBuffer buffer(region);
  EXPECT_EQ(buffer.Map(), 0);
  uint8_t* base = static_cast<uint8_t*>(kernel.RegionBase(region));
  // The head takes 28 bytes, so 36 of the region's 64 are left for data.
  EXPECT_EQ(buffer.Data(), base + 28);
  uint32_t word;
  std::memcpy(&word, base + 20, sizeof word);
  // An offset holds good wherever the region is attached, which a pointer would not.
  EXPECT_EQ(word, 28u);  // the data's place, as an offset in the region
  EXPECT_EQ(buffer.UnMap(), 0);
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(kernel.detached, (std::vector<MemoryRegionID>{region}));
}

TEST(ZynSharedBuffer, MapFailures) {
  qbxtest::FakeKernel kernel;
  // A region too small for the head is left unwritten and detached again.
  MemoryRegionID tiny = kernel.MakeForeignRegion(24);
  // The offset word at 20 would just fit into these 24 bytes, but the 28-byte head does not, so
  // Map must test the size before it writes.
  zynSharedBuffer small(tiny);
  EXPECT_EQ(small.Map(), 1);
  EXPECT_EQ(small.Data(), nullptr);
  EXPECT_EQ(kernel.regions[tiny].memory, std::vector<uint8_t>(24, 0));
  EXPECT_EQ(kernel.detached, (std::vector<MemoryRegionID>{tiny}));

  zynSharedBuffer unknown(99);
  EXPECT_EQ(unknown.Map(), 1);
  // Nothing was mapped, so there is nothing to release and UnMap reports a failure as well.
  EXPECT_EQ(unknown.UnMap(), 1);

  MemoryRegionID region = kernel.MakeForeignRegion(64);
  // The region exists this time and the kernel refuses to attach it; the result is again 1 and no
  // data pointer.
  kernel.attachStatus = 5;
  zynSharedBuffer refused(region);
  EXPECT_EQ(refused.Map(), 1);
  EXPECT_EQ(refused.Data(), nullptr);
}

}  // namespace
