// Acts of hostile_object on what travels beside its packets: descriptors passed along with a
// request.
#pragma once

#include <string>
#include <vector>

namespace hostile {

// pass-fds:N:COUNT - asks the kernel for the time COUNT times, passing N descriptors (of /dev/null)
// along with each request, and prints how many answers came with status 0.
void PassDescriptors(const std::vector<std::string>& words);

}  // namespace hostile
