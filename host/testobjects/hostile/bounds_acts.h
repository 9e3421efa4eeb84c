// Acts of hostile_object that try the bounds the kernel keeps objects within (signals beyond the
// object's own process, memory it shares, time it drags and processes it leaves behind), and what
// they share with the other acts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

using Words = std::vector<std::string>;  // an argument split at ':'

// "ok", or the error of a call that returned -1.
std::string Outcome(long result);
// The process whose parent is the kernel and whose program file is named `program`; -1 if none.
pid_t SiblingRunning(const std::string& program);

// signals:PROGRAM  signals the kernel, the sibling running PROGRAM, the kernel's process group and
// every process, then itself and its own group, and prints each outcome.
void TrySignals(const Words& words);
// crawl  makes the past-due timer (entry 7) fire 1 us after each firing instead.
void Crawl(const Words& words);
// The time entry 7's timer is set at after a firing at `firedUs`: 0 (past due) unless crawling.
uint64_t NextPastDue(uint64_t firedUs);
// fork-chain:N  forks a chain of N processes, each the child of the one before, each without a
// parent-death signal, and prints "chain of N" once the last of them runs.
void ForkChain(const Words& words);
// shared-hog:MIB  maps MIB mebibytes of shared anonymous memory and fills them, then as much again
// in a file of /dev/shm, and prints what it got.
void SharedHog(const Words& words);

}  // namespace hostile
