// Memory files the kernel shares with other processes (a channel's rings, a shared region). Each is
// sealed against shrinking and growing before anybody else holds it, so that no holder can cut it
// short under another's mapping (an access beyond a file's end is a SIGBUS), and the seals
// themselves are sealed. A holder that may only read gets a descriptor of its own that cannot
// write, so that it can neither write the file nor map it writable.
#pragma once

#include <cstddef>

namespace host {

inline constexpr unsigned kSharedMemorySeals = 0x0002 | 0x0004 | 0x0001;  // shrink, grow, seal
// A zeroed memory file of `size` bytes, close-on-exec, sealed as above; -1 with errno set when it
// cannot be made.
int MakeSealedMemory(const char* name, size_t size);
// A second descriptor of the same file, open for reading only and close-on-exec; -1 with errno set.
int ReadOnlyDescriptor(int fd);

}  // namespace host
