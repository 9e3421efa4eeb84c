// motions_page: prints docs/motions.md on standard output.
//
//   motions_page DESIGN BASEPOS.CFG REGISTRATIONS [DESIGN BASEPOS.CFG REGISTRATIONS]...
//
// For each robot model: BASEPOS.CFG is the base-posture file of the model's storage medium, named
// on the page as given; REGISTRATIONS is the engine driver's console of a boot that connected the
// four engines to it on that model (scripts/motions_page.sh makes them). Exits 1 with
// "motions_page: " and the reason (naming the file and line where one is at fault) when the page
// cannot be written, 2 on a wrong command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/tools/motions_page/page.h"

namespace mp = host::motions_page;

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: motions_page DESIGN BASEPOS.CFG REGISTRATIONS [DESIGN BASEPOS.CFG "
                 "REGISTRATIONS]...\n");
    return 2;
  }
  std::string error;
  std::vector<mp::ModelRegistrations> models;
  for (int i = 1; i < argc; i += 3) {
    mp::ModelRegistrations model{argv[i], {}, argv[i + 1], {}};
    if (!mp::ReadBaseRows(model.basePath, &model.baseRows, &error) ||
        !mp::ReadRegistrations(argv[i + 2], &model.registrations, &error)) {
      std::fprintf(stderr, "motions_page: %s\n", error.c_str());
      return 1;
    }
    models.push_back(model);
  }
  try {
    const std::string page = mp::WritePage(models);
    std::fwrite(page.data(), 1, page.size(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "motions_page: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
