// The file system manager's request handling on a scratch directory, reached through the fake
// kernel: a client's calls to "FileSystemManager" cross it as bytes into the handler and back.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/sysobj/filesystem/fsm_requests.h"
#include "services/ofs/ofs.h"
#include "tests/support/fake_kernel.h"

namespace fsmtest {

class FsmRig {
 public:
  // Makes the scratch directory from a mkdtemp pattern ("/tmp/qbx-ofs-XXXXXX") and names the
  // manager in the fake kernel. The kernel's calls go to Handle unless the test routes them.
  FsmRig(qbxtest::FakeKernel& kernel, std::string pattern) : kernel_(kernel) {
    root = mkdtemp(pattern.data());
    store = std::make_unique<host::sysobj::filesystem::FileStore>(root);
    handler = std::make_unique<host::sysobj::filesystem::RequestHandler>(
        *store, [this](MemoryRegionID id, uint32_t size) -> uint8_t* {
          auto it = kernel_.regions.find(id);
          if (it == kernel_.regions.end() || it->second.memory.size() < size) return nullptr;
          return it->second.memory.data();
        });
    kernel_.names["FileSystemManager"] = {73, 0};
    kernel_.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                            size_t replySize) {
      return Handle(target.selector, req, reply, replySize);
    };
  }
  ~FsmRig() { std::system(("rm -rf " + root).c_str()); }
  FsmRig(const FsmRig&) = delete;
  FsmRig& operator=(const FsmRig&) = delete;

  // One request through the manager's handler; its answer goes to reply. 1 when it gave none.
  OStatus Handle(int32_t operation, const std::vector<uint8_t>& req, void* reply,
                 size_t replySize) {
    std::vector<uint8_t> answer = handler->Handle(operation, kernel_.self, req.data(), req.size());
    if (answer.empty()) return 1;
    std::memcpy(reply, answer.data(), std::min(answer.size(), replySize));
    return 0;
  }

  std::string root;
  std::unique_ptr<host::sysobj::filesystem::FileStore> store;
  std::unique_ptr<host::sysobj::filesystem::RequestHandler> handler;

 private:
  qbxtest::FakeKernel& kernel_;
};

}  // namespace fsmtest
