// C stdio on the storage medium: a FILE whose reads, writes, seeks and close go through the
// system-call layer (rtsys_read, ...), so robot code can use fgets/fscanf on "/FC/..." files.
#pragma once

#include <cstdio>

// mode: "r", "w", "a", optionally with "+" (and "b", ignored). Null with rtsys_errno set when the
// file cannot be opened.
std::FILE* rtsys_fopen(const char* path, const char* mode);
