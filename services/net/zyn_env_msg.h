// zynEnvMsg: the head of every ZYN toolkit environment message. A message's own record begins with
// this head; Send and Call fill it in and pass `size` bytes from its start to the stack object at
// the entry named by the selector word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"
#include "services/net/zyn_refs.h"

struct zynEnvMsg {
  int32_t selector;  // entry of the receiving stack object
  uint8_t reserved[12];
  OID sender;           // filled by Send and Call: this object
  uint32_t size;        // message size in bytes
  int32_t synchronous;  // 0 one-way, 1 a synchronous call
  OID replyOID;         // one-way messages: where the answer goes
  int32_t value;        // one-way messages: the caller's value

  // One-way: 0 sent, 1 the Send failed.
  [[nodiscard]] int Send(const zynStackRef& stack, OID reply, int32_t sendValue,
                         uint32_t messageSize);
  // Synchronous: the stack's reply overwrites the message. 0 answered, 1 the Call failed.
  [[nodiscard]] int Call(const zynStackRef& stack, uint32_t messageSize);
  static zynEnvMsg* Receive(zynEnvMsg* message) { return message; }

  // This object's OID, asked of the kernel once per process.
  static OID myOID;
  static int myOIDValid;

 private:
  void Stamp(uint32_t messageSize);
};
static_assert(sizeof(zynEnvMsg) == 36);
static_assert(offsetof(zynEnvMsg, reserved) == 4);
static_assert(offsetof(zynEnvMsg, sender) == 16);
static_assert(offsetof(zynEnvMsg, size) == 20);
static_assert(offsetof(zynEnvMsg, synchronous) == 24);
static_assert(offsetof(zynEnvMsg, replyOID) == 28);
static_assert(offsetof(zynEnvMsg, value) == 32);
