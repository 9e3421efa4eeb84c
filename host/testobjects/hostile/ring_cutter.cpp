// ring_cutter: a program that is not an object program (it has no loader). Started from a boot
// description, it takes the kernel's first packet from its channel, cuts the rings' memory file
// the packet carries to 0 bytes, prints what that gave on its standard output and ends with status
// 0. On the socket transport the packet carries no file: it prints "no rings".
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/testobjects/hostile/first_packet.h"

int main() {
  const char* channel = std::getenv("QBX_KERNEL_FD");
  if (channel == nullptr) {
    std::fprintf(stderr, "ring_cutter: no kernel connection in the environment\n");
    return 2;
  }
  int rings = -1;
  if (!hostile::DescriptorOfFirstPacket(std::atoi(channel), 0, &rings)) {
    std::fprintf(stderr, "ring_cutter: no first packet: %s\n", std::strerror(errno));
    return 2;
  }
  if (rings == -1) {
    std::printf("no rings\n");
  } else {
    const int cut = ftruncate(rings, 0);
    std::printf("cut rings: %s\n", cut == 0 ? "ok" : std::strerror(errno));
  }
  // Ends without exit functions, as an object process does: a sanitizer's leak check at exit
  // cannot read the process when it runs as a user who may not read its program file.
  std::fflush(stdout);
  std::_Exit(0);
}
