// The file system client's name canonicalisation against any name, into an output of the size its
// callers are promised to need (the name's length and two bytes). The result must be absolute,
// without empty, "." or ".." components and without a trailing slash.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/ofs/ofs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  std::vector<char> in(name.begin(), name.end());
  in.push_back('\0');
  std::vector<char> out(name.size() + 2);
  OFS::Canonicalize(in.data(), out.data());
  const std::string c(out.data(), strnlen(out.data(), out.size()));
  if (c.size() == out.size() || c.empty() || c[0] != '/') std::abort();
  if (c != "/" && c.back() == '/') std::abort();
  for (const char* bad : {"//", "/./", "/../"}) {
    if (c != "/" && (c + "/").find(bad) != std::string::npos) std::abort();
  }
  std::vector<char> upper(in.size());
  OFS::UpcaseAll(in.data(), upper.data());
  OFS::UnsupportedFileNameFormat(in.data());
  return 0;
}
