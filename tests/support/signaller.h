// The test's side of host/testobjects/signal_request: while a Signaller lives, test objects have
// processes signalled through it (QBX_TEST_SIGNALLER is set in this process's environment, which
// the kernel and its objects inherit). It sends each signal asked for with kill() from the test
// process, which no system-call filter holds, and answers 0 or the errno.
#pragma once

#include <thread>

namespace qbxtest {

class Signaller {
 public:
  Signaller();
  ~Signaller();
  Signaller(const Signaller&) = delete;
  Signaller& operator=(const Signaller&) = delete;

 private:
  void Serve();

  int requests_ = -1;
  int answers_ = -1;
  int stop_[2] = {-1, -1};
  std::thread server_;
};

}  // namespace qbxtest
