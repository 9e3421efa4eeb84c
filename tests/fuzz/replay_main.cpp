// Runs a fuzz driver outside libFuzzer: every file of the corpus folder named on the command line
// (seeds, and inputs that once broke a handler), then pseudo-random inputs of growing size from
// fixed seeds, so that each run of the suite replays exactly the same inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr unsigned kRandomInputs = 500;

int ReplayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int ReplayCorpus(const char* folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) ReplayFile(file);
  return static_cast<int>(files.size());
}

void ReplayRandom() {
  for (unsigned seed = 1; seed <= kRandomInputs; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(seed % 2 == 0 ? seed : seed * 8);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? ReplayCorpus(argv[1]) : 0;
  ReplayRandom();
  std::printf("replayed %d corpus files and %u random inputs\n", files, kRandomInputs);
  return 0;
}
