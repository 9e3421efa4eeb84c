#include "host/kernel/cpu_placement.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/kernel/boot_description.h"

namespace {

using host::kernel::ClaimCpu;
using host::kernel::CpuChoice;
using host::kernel::CpuClaim;

// Claims of this test program only, apart from any robot running beside it.
std::string Prefix(const char* what) {
  return std::string("qbx-cpu-test-") + what + "-" + std::to_string(getpid());
}

TEST(CpuPlacement, RobotsSpreadOverTheAllowedCpusBeforeSharingOne) {
  const std::vector<int> allowed = {3, 5, 6};
  std::vector<CpuClaim> claims;
  std::map<int, int> perCpu;
  for (int i = 0; i < 7; ++i) {
    claims.push_back(ClaimCpu(allowed, 1, Prefix("spread")));
    ++perCpu[claims.back().cpu()];
  }
  // Ties go to the CPUs in order from the start position: 5, 6, 3, 5, 6, 3, 5.
  EXPECT_EQ(perCpu, (std::map<int, int>{{3, 2}, {5, 3}, {6, 2}}));
  EXPECT_EQ(claims[0].cpu(), 5);
  EXPECT_EQ(claims[2].cpu(), 3);
}

TEST(CpuPlacement, AClaimGoesWithItsHolder) {
  const std::vector<int> allowed = {0, 1};
  CpuClaim first = ClaimCpu(allowed, 0, Prefix("release"));
  CpuClaim second = ClaimCpu(allowed, 0, Prefix("release"));
  EXPECT_EQ(first.cpu(), 0);
  EXPECT_EQ(second.cpu(), 1);
  first = CpuClaim();  // the robot on CPU 0 ends
  EXPECT_EQ(ClaimCpu(allowed, 0, Prefix("release")).cpu(), 0);
  // A moved claim stays held.
  CpuClaim moved = std::move(second);
  EXPECT_EQ(ClaimCpu(allowed, 1, Prefix("release")).cpu(), 0);
  EXPECT_EQ(moved.cpu(), 1);
}

// A program started before the robot's CPU was claimed is put on it; a robot on every CPU leaves
// it where it is.
TEST(CpuPlacement, AProcessStartedBeforeTheClaimIsPutOnItsCpu) {
  const std::vector<int> allowed = host::kernel::AllowedCpus();
  ASSERT_FALSE(allowed.empty());
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    pause();
    _exit(0);
  }
  auto cpus = [&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(child, sizeof set, &set), 0);
    std::vector<int> list;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &set)) list.push_back(c);
    }
    return list;
  };
  EXPECT_EQ(cpus(), allowed);
  CpuClaim(allowed.back(), -1).Place(child);
  EXPECT_EQ(cpus(), (std::vector<int>{allowed.back()}));
  CpuClaim().Place(child);
  EXPECT_EQ(cpus(), (std::vector<int>{allowed.back()}));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// With no descriptor left for a claim the robot shares the start CPU, and that is said once rather
// than once for every slot of every CPU tried.
TEST(CpuPlacement, WithoutADescriptorTheRobotSharesTheStartCpuSaidOnce) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  testing::internal::CaptureStderr();
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free descriptor
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit none{static_cast<rlim_t>(lowest), saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const CpuClaim claim = ClaimCpu({3, 5, 6}, 1, Prefix("descriptors"));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelko: cannot claim a CPU: Too many open files; sharing CPU 5\n");
  EXPECT_EQ(claim.cpu(), 5);
  // It held nothing: with descriptors again, CPU 5 is claimed, and the next robot goes to 6.
  const CpuClaim held = ClaimCpu({3, 5, 6}, 1, Prefix("descriptors"));
  EXPECT_EQ(held.cpu(), 5);
  EXPECT_EQ(ClaimCpu({3, 5, 6}, 1, Prefix("descriptors")).cpu(), 6);
}

TEST(CpuPlacement, NoAllowedCpuGivesNoClaim) {
  EXPECT_EQ(ClaimCpu({}, 0, Prefix("none")).cpu(), -1);
}

TEST(CpuPlacement, ParsesTheBootDirective) {
  struct Case {
    const char* text;
    bool ok;
    CpuChoice::Kind kind;
    int cpu;
  };
  const Case cases[] = {
      {"cpu one\n", true, CpuChoice::Kind::kOne, -1},
      {"cpu all\n", true, CpuChoice::Kind::kAll, -1},
      {"cpu 7\n", true, CpuChoice::Kind::kFixed, 7},
      {"\n", true, CpuChoice::Kind::kOne, -1},  // the default
      {"cpu -1\n", false, CpuChoice::Kind::kOne, -1},
      {"cpu two\n", false, CpuChoice::Kind::kOne, -1},
      {"cpu 12345\n", false, CpuChoice::Kind::kOne, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    host::kernel::BootDescription boot;
    std::string error;
    // A boot description names at least one program.
    const std::string text = std::string(c.text) + "program A a\n";
    ASSERT_EQ(host::kernel::ParseBootDescription(text, "/b", "/bin", &boot, &error), c.ok);
    if (!c.ok) {
      EXPECT_EQ(error, "line 1: cpu is one, all or a CPU number");
      continue;
    }
    EXPECT_EQ(boot.cpu.kind, c.kind);
    EXPECT_EQ(boot.cpu.cpu, c.cpu);
  }
}

}  // namespace
