// An in-process kernel for unit tests: installs itself behind the kernel-call layer, records every
// call the code under test makes and answers from scripted state. Shared memory regions are plain
// heap blocks; "attaching" one gives back the same address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/kernel/kernel_calls.h"

namespace qbxtest {

struct SentMessage {
  OServiceEntry target;
  std::vector<uint8_t> bytes;
  bool withReplyBox = false;
  RBoxID box;
};

struct ReplyMessage {
  std::vector<uint8_t> bytes;
};

class FakeKernel {
 public:
  FakeKernel();  // installs the fake behind the call table and the trap
  // A fresh start for the next test: own OID 100, no sender, no names, no call hooks, nothing
  // recorded. Statuses and regions stay as they are.
  void ClearRecords();
  ~FakeKernel();  // uninstalls and frees every region

  // ---- scripted state ----
  OID self = 100;                              // answer of WhoAmI
  OServiceEntry sender{-1, -1};                // answer of SenderOfInvocation
  std::map<std::string, OServiceEntry> names;  // answers of Find
  OStatus sendStatus = 0;                      // result of Send and SendWithRBox
  OStatus callStatus = 0;                      // result of Call when no handler answers
  OStatus newSharedStatus = 0;                 // result of NewSharedMemoryRegion
  OStatus attachStatus = 0;                    // result of AttachMemoryRegion
  OStatus allowStatus = 0;                     // result of AllowToAttachMemoryRegion when non-zero
  OStatus newRegionStatus = 0;                 // result of NewRegion when non-zero
  OStatus deleteRegionStatus = 0;  // result of DeleteRegion (the block is freed either way)
  OStatus registerStatus = 0;      // status of the entry-table registration trap
  size_t pageSize = 4096;
  // Answers a Call: gets the target and request, fills the reply buffer (its preset is kept for
  // bytes left alone) and returns the status Call reports.
  std::function<OStatus(OServiceEntry, const std::vector<uint8_t>&, void*, size_t)> onCall;
  // Answers a Receive on a box: fills the buffer, sets the byte count, returns the status.
  std::function<OStatus(RBoxID, void*, size_t, uint32_t*)> onReceive;
  std::string consoleInput;  // what console reads return, a byte at a time

  // ---- records ----
  std::vector<SentMessage> sent;   // Send and SendWithRBox, in order
  std::vector<SentMessage> calls;  // Call requests, in order
  std::vector<ReplyMessage> replies;
  std::string console;                 // everything written to the console
  std::vector<size_t> newRegionSizes;  // sizes asked of NewRegion, in order
  int32_t registeredCount = -1;        // entry count of the registration trap
  std::vector<int32_t> followUp;       // the start-up follow-up block {code, count}
  std::vector<std::string> log;        // one line per kernel call: its name
  int exits = 0;                       // ExitInvocation and EndOfEntry calls
  std::vector<MemoryRegionID> detached;
  std::vector<MemoryRegionID> deleted;
  std::vector<MemoryRegionID> allowed;
  std::vector<std::vector<int32_t>> allowArgs;  // {id, who, a, b} of each AllowToAttachMemoryRegion

  // Shared memory regions made so far, by id.
  struct Region {
    std::vector<uint8_t> memory;
    bool live = true;
  };
  std::map<MemoryRegionID, Region> regions;
  MemoryRegionID nextRegionId = 1;

  // Makes a region as another object would, so code under test can attach it.
  MemoryRegionID MakeForeignRegion(size_t size);
  void* RegionBase(MemoryRegionID id);

  static FakeKernel* current;
};

}  // namespace qbxtest
