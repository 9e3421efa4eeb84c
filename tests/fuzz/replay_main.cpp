// Runs a fuzz driver outside libFuzzer: every file of the corpus folder named on the command line
// (seeds, and inputs that once broke a handler), in name order, then pseudo-random inputs of
// growing size from fixed seeds, so that each run of the suite replays exactly the same inputs.
//
//   NAME_replay CORPUS-FOLDER
//
// A corpus folder that is missing, holds no file or cannot be read fails the run: replaying only
// the random inputs would pass while the seeds and the inputs that once broke a handler are never
// tried. Exit status: 0 replayed; 1 the corpus could not be replayed (a line on standard error
// names the folder or file and why); 2 no corpus folder was named.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

constexpr unsigned kRandomInputs = 500;

std::string program = "replay";

// The regular files of the folder in name order; nothing when there is none to replay.
std::optional<std::vector<fs::path>> CorpusFiles(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "%s: no corpus folder %s\n", program.c_str(), folder.c_str());
    return std::nullopt;
  }
  std::vector<fs::path> files;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "%s: cannot read corpus folder %s: %s\n", program.c_str(), folder.c_str(),
                 error.message().c_str());
    return std::nullopt;
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: corpus folder %s holds no input file\n", program.c_str(),
                 folder.c_str());
    return std::nullopt;
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool ReplayFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read corpus file %s\n", program.c_str(), path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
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
  if (argc > 0) program = fs::path(argv[0]).filename().string();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", program.c_str());
    return 2;
  }
  std::optional<std::vector<fs::path>> files = CorpusFiles(argv[1]);
  if (!files) return 1;
  for (const fs::path& file : *files) {
    if (!ReplayFile(file)) return 1;
  }
  ReplayRandom();
  std::printf("replayed %zu corpus files and %u random inputs\n", files->size(), kRandomInputs);
  return 0;
}
