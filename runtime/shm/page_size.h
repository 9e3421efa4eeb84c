// Rounding of a size up to whole pages of the platform.
#pragma once

// page × ((n - 1) / page + 1) in unsigned arithmetic, so 0 wraps to 0. The page size is the
// kernel's, or 4096 when the kernel cannot tell.
unsigned int OMultipleOfPageSize(unsigned int n);
