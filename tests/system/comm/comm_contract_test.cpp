// The communication contract (tests/runtime/comm/contract/comm_contract.h) played by the real host
// kernel: comm_source and comm_sink booted as processes with each case's plans as arguments.
#include <gtest/gtest.h>

#include "tests/runtime/comm/contract/comm_contract.h"
#include "tests/system/comm/comm_boot.h"

namespace {

using commcontract::Case;

commcontract::Observed Play(const Case& c) {
  const qbxtest::BootRun run =
      commtest::Boot("program Src comm_source " + commcontract::SourceArguments(c.source) +
                     "\nprogram Dst comm_sink " + commcontract::SinkArguments(c.sink) + "\n");
  return {commtest::Starting(run, "Dst", "notify"), commtest::Starting(run, "Src", "after ready"),
          commtest::Starting(run, "Dst", "places"), commtest::Starting(run, "Src", "cycle")};
}

class CommContractKernel : public ::testing::TestWithParam<Case> {};

TEST_P(CommContractKernel, Holds) { commcontract::Check(GetParam(), Play(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Cases, CommContractKernel, ::testing::ValuesIn(commcontract::Cases()),
                         commcontract::CaseName());

}  // namespace
