// motions_page: prints docs/motions.md on standard output.
//
//   motions_page BASEPOS.CFG DESIGN=REGISTRATIONS...
//
// REGISTRATIONS is the engine driver's console of a boot that connected the four engines to it on
// that robot model (scripts/motions_page.sh makes them). Exits 1 with "motions_page: " and the
// reason (naming the file and line where one is at fault) when the page cannot be written, 2 on a
// wrong command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/tools/motions_page/page.h"

namespace mp = host::motions_page;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: motions_page BASEPOS.CFG DESIGN=REGISTRATIONS...\n");
    return 2;
  }
  std::string error;
  std::vector<mp::BaseRow> rows;
  if (!mp::ReadBaseRows(argv[1], &rows, &error)) {
    std::fprintf(stderr, "motions_page: %s\n", error.c_str());
    return 1;
  }
  std::vector<mp::ModelRegistrations> models;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "usage: motions_page BASEPOS.CFG DESIGN=REGISTRATIONS...\n");
      return 2;
    }
    mp::ModelRegistrations model{arg.substr(0, eq), {}};
    if (!mp::ReadRegistrations(arg.substr(eq + 1), &model.registrations, &error)) {
      std::fprintf(stderr, "motions_page: %s\n", error.c_str());
      return 1;
    }
    models.push_back(model);
  }
  try {
    const std::string page = mp::WritePage(models, rows);
    std::fwrite(page.data(), 1, page.size(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "motions_page: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
