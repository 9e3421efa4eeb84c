#include "host/kernel/isolation.h"

#include <linux/seccomp.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::kernel::FilterProbe;
using host::kernel::ProbeFilter;

// What the probe makes of a filter: a sound one is taken; one the Linux kernel finds malformed is
// refused with the reason (the boot fails then), never taken for a kernel without filters.
TEST(FilterProbe, TakesASoundFilterAndRefusesAMalformedOne) {
  struct Case {
    const char* name;
    std::vector<sock_filter> filter;
    FilterProbe::Verdict verdict;
    const char* reason;
  };
  const Case cases[] = {
      {"allows all",
       {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)},
       FilterProbe::Verdict::kTaken,
       ""},
      {"jumps past its end",
       {BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 4, 4), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)},
       FilterProbe::Verdict::kRefused,
       "the filter is malformed: Invalid argument"},
      {"ends without a return",
       {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 0)},
       FilterProbe::Verdict::kRefused,
       "the filter is malformed: Invalid argument"},
      {"empty", {}, FilterProbe::Verdict::kRefused, "the filter is malformed: Invalid argument"},
  };
  const FilterProbe sound = ProbeFilter(cases[0].filter);
  if (sound.verdict == FilterProbe::Verdict::kNotTaken) {
    GTEST_SKIP() << "this Linux kernel takes no system-call filter: " << sound.reason;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FilterProbe probe = ProbeFilter(c.filter);
    EXPECT_EQ(probe.verdict, c.verdict);
    EXPECT_EQ(probe.reason, c.reason);
  }
}

}  // namespace
