// Name utilities of the file system client; Canonicalize is also what the file system manager
// uses to confine paths to its root.
#include <cstring>

#include "services/ofs/ofs.h"

namespace OFS {

bool UnsupportedFileNameFormat(const char* name) {
  static constexpr char kAllowed[] = "$&#{}~%'()-@^!_/.`";
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::strchr(kAllowed, c) == nullptr) return true;
  }
  return false;
}

int CheckAccess(const char*) { return 0; }

void UpcaseAll(const char* in, char* out) {
  do {
    char c = *in;
    *out++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  } while (*in++ != '\0');
}

// out must hold at least strlen(in) + 2 bytes: "/" plus the input and the NUL. Each component is
// written behind its own slash, so a relative name's first component takes the place its missing
// leading slash would have had and the result never needs more.
void Canonicalize(const char* in, char* out) {
  size_t len = 1;
  out[0] = '/';
  out[1] = '\0';
  const char* p = in;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* start = p;
    while (*p != '\0' && *p != '/') ++p;
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (len > 1 && out[len - 1] != '/') --len;
      if (len > 1) --len;  // the slash in front of the dropped component
      out[len] = '\0';
      continue;
    }
    if (len > 1) out[len++] = '/';
    std::memcpy(out + len, start, n);
    len += n;
    out[len] = '\0';
  }
}

}  // namespace OFS
