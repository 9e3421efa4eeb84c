// One fake kernel for a whole test program: the process-wide allocator keeps the shared regions it
// made for the life of the program, so the kernel that made them must live as long. Each test
// starts from cleared records and default answers.
#pragma once

#include <map>

#include "tests/support/fake_kernel.h"

namespace qbxtest {

FakeKernel& CommKernel();  // cleared records, default answers

// Entries that GetEntryBySelector finds in this test program.
std::map<int, void (*)(void*)>& SelfEntries();

}  // namespace qbxtest
