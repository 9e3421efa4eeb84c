// One run per output folder: a run holds DIR/zelko.lock, with its process id in it, from before it
// writes anything there until it ends (the lock goes with the process, however it ends). A second
// run into the same folder is refused at once, naming the first's process, instead of writing over
// its files. The file stays: the next run takes it over.
#pragma once

#include <string>

namespace host::kernel {

class OutputLock {
 public:
  OutputLock() = default;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  ~OutputLock();

  // Takes DIRECTORY/zelko.lock. Empty on success, else the line that refuses the run:
  // "DIR is in use by the run of process 1234 (DIR/zelko.lock)", or "cannot write DIR/zelko.lock:
  // reason".
  std::string Take(const std::string& directory);

 private:
  int fd_ = -1;
};

}  // namespace host::kernel
