// zelko's command line on any words (the input split at its NUL bytes): it is taken or refused
// with a message that names what was wrong; a run length taken is one the clock can count, a CPU
// taken is one of those allowed, and what it takes applies over a boot description.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/kernel/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"zelko"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const std::vector<int> cpus = {0, 1, 3};
  host::kernel::CommandLine line;
  std::string error;
  if (!host::kernel::ParseCommandLine(static_cast<int>(words.size()), argv.data(), cpus, &line,
                                      &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (line.help) return 0;
  if (line.bootFile.empty()) std::abort();
  if (line.runLengthMs &&
      (*line.runLengthMs == 0 || *line.runLengthMs > host::kernel::kMaxRunLengthMs))
    std::abort();
  if (line.cpu && !host::kernel::CheckCpu(*line.cpu, cpus, &error)) std::abort();
  host::kernel::BootDescription boot;
  boot.scenario = "boot.scn";
  if (!host::kernel::ApplyCommandLine(line, &boot, &error)) std::abort();
  return 0;
}
