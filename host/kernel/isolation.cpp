#include "host/kernel/isolation.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "host/common/posix_call.h"
#include "host/kernel/raw_call.h"

namespace host::kernel {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "argument words are read low half first");

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "the system-call filter knows x86-64 and AArch64"
#endif

// Calls on the process itself, its own files and descriptors, and its channel. A name this
// architecture does not have is left out.
constexpr long kAllowed[] = {
#define QBX_CALL(name) __NR_##name,
#ifdef __NR_open
    QBX_CALL(open)
#endif
#ifdef __NR_stat
        QBX_CALL(stat) QBX_CALL(lstat)
#endif
#ifdef __NR_access
            QBX_CALL(access) QBX_CALL(readlink) QBX_CALL(mkdir) QBX_CALL(rmdir) QBX_CALL(unlink)
                QBX_CALL(rename) QBX_CALL(pipe) QBX_CALL(dup2) QBX_CALL(poll) QBX_CALL(select)
#endif
#ifdef __NR_fork
                    QBX_CALL(fork) QBX_CALL(vfork) QBX_CALL(pause) QBX_CALL(alarm) QBX_CALL(time)
#endif
#ifdef __NR_arch_prctl
                        QBX_CALL(arch_prctl)
#endif
    // files and descriptors
    QBX_CALL(read) QBX_CALL(write) QBX_CALL(readv) QBX_CALL(writev) QBX_CALL(pread64)
        QBX_CALL(pwrite64) QBX_CALL(preadv) QBX_CALL(pwritev) QBX_CALL(preadv2) QBX_CALL(pwritev2)
            QBX_CALL(openat) QBX_CALL(openat2) QBX_CALL(close) QBX_CALL(close_range) QBX_CALL(lseek)
                QBX_CALL(fstat) QBX_CALL(newfstatat) QBX_CALL(statx) QBX_CALL(statfs)
                    QBX_CALL(fstatfs) QBX_CALL(faccessat) QBX_CALL(faccessat2) QBX_CALL(readlinkat)
                        QBX_CALL(getdents64) QBX_CALL(getcwd) QBX_CALL(chdir) QBX_CALL(fchdir)
                            QBX_CALL(mkdirat) QBX_CALL(unlinkat) QBX_CALL(renameat)
                                QBX_CALL(renameat2) QBX_CALL(truncate) QBX_CALL(ftruncate)
                                    QBX_CALL(fsync) QBX_CALL(fdatasync) QBX_CALL(fallocate)
                                        QBX_CALL(flock) QBX_CALL(dup) QBX_CALL(dup3) QBX_CALL(pipe2)
                                            QBX_CALL(umask)
    // memory
    QBX_CALL(mmap) QBX_CALL(munmap) QBX_CALL(mprotect) QBX_CALL(mremap) QBX_CALL(madvise)
        QBX_CALL(msync) QBX_CALL(mincore) QBX_CALL(brk)
    // threads, time, identity, signals
    QBX_CALL(futex) QBX_CALL(set_robust_list) QBX_CALL(rseq) QBX_CALL(set_tid_address)
        QBX_CALL(prctl) QBX_CALL(sched_yield) QBX_CALL(sched_getaffinity) QBX_CALL(sched_getparam)
            QBX_CALL(sched_getscheduler) QBX_CALL(getpid) QBX_CALL(getppid) QBX_CALL(gettid)
                QBX_CALL(getuid) QBX_CALL(geteuid) QBX_CALL(getgid) QBX_CALL(getegid) QBX_CALL(
                    getgroups) QBX_CALL(getresuid) QBX_CALL(getresgid) QBX_CALL(getpgid)
                    QBX_CALL(getsid) QBX_CALL(uname) QBX_CALL(sysinfo) QBX_CALL(getrlimit)
                        QBX_CALL(getrusage) QBX_CALL(times) QBX_CALL(getcpu) QBX_CALL(getpriority)
                            QBX_CALL(getrandom) QBX_CALL(membarrier) QBX_CALL(personality) QBX_CALL(
                                clock_gettime) QBX_CALL(clock_getres) QBX_CALL(gettimeofday)
                                QBX_CALL(nanosleep) QBX_CALL(clock_nanosleep) QBX_CALL(rt_sigaction)
                                    QBX_CALL(rt_sigprocmask) QBX_CALL(rt_sigreturn)
                                        QBX_CALL(sigaltstack) QBX_CALL(rt_sigpending)
                                            QBX_CALL(rt_sigsuspend) QBX_CALL(rt_sigtimedwait)
                                                QBX_CALL(setitimer) QBX_CALL(getitimer)
                                                    QBX_CALL(kill) QBX_CALL(tgkill) QBX_CALL(tkill)
    // the channel
    QBX_CALL(ppoll) QBX_CALL(pselect6) QBX_CALL(recvmsg) QBX_CALL(sendmsg) QBX_CALL(recvfrom)
        QBX_CALL(sendto) QBX_CALL(shutdown) QBX_CALL(getsockopt) QBX_CALL(setsockopt)
            QBX_CALL(getsockname) QBX_CALL(getpeername)
    // processes of its own (the kernel reaps them)
    QBX_CALL(execve) QBX_CALL(wait4) QBX_CALL(waitid) QBX_CALL(exit) QBX_CALL(exit_group)
#undef QBX_CALL
};

// Calls that reach other processes or the machine. They fail with EPERM, as a missing
// permission would.
constexpr long kRefused[] = {
#ifdef __NR_iopl
    __NR_iopl,
    __NR_ioperm,
#endif
#ifdef __NR_mknod
    __NR_mknod,
#endif
    __NR_ptrace,
    __NR_process_vm_readv,
    __NR_process_vm_writev,
    __NR_kcmp,
    __NR_pidfd_open,
    __NR_pidfd_getfd,
    __NR_move_pages,
    __NR_migrate_pages,
    __NR_socket,
    __NR_socketpair,
    __NR_connect,
    __NR_bind,
    __NR_listen,
    __NR_accept,
    __NR_accept4,
    __NR_mount,
    __NR_umount2,
    __NR_pivot_root,
    __NR_chroot,
    __NR_unshare,
    __NR_setns,
    __NR_bpf,
    __NR_perf_event_open,
    __NR_keyctl,
    __NR_add_key,
    __NR_request_key,
    __NR_init_module,
    __NR_finit_module,
    __NR_delete_module,
    __NR_kexec_load,
    __NR_reboot,
    __NR_swapon,
    __NR_swapoff,
    __NR_settimeofday,
    __NR_clock_settime,
    __NR_clock_adjtime,
    __NR_adjtimex,
    __NR_sethostname,
    __NR_setdomainname,
    __NR_acct,
    __NR_quotactl,
    __NR_syslog,
    __NR_userfaultfd,
    __NR_io_uring_setup,
    __NR_io_uring_enter,
    __NR_io_uring_register,
    __NR_open_by_handle_at,
    __NR_name_to_handle_at,
    __NR_fanotify_init,
    __NR_mknodat,
    __NR_vhangup,
    __NR_rt_sigqueueinfo,
    __NR_rt_tgsigqueueinfo,
    __NR_pidfd_send_signal,
};

// The terminal requests isatty and the C library ask; any other (typing into the terminal,
// TIOCSTI, among them) fails with EPERM.
constexpr uint32_t kIoctls[] = {TCGETS, TIOCGWINSZ, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX};

constexpr uint32_t kNewNamespaces = CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET |
                                    CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWCGROUP;

constexpr uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr uint32_t kEperm = SECCOMP_RET_ERRNO | EPERM;
constexpr uint32_t kEnosys = SECCOMP_RET_ERRNO | ENOSYS;

constexpr uint32_t ArgLow(int i) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * static_cast<size_t>(i));
}

class Program {
 public:
  void Load(uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
  void Return(uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
  void Jump(uint16_t op, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
    code_.push_back(BPF_JUMP(BPF_JMP | op | BPF_K, k, ifTrue, ifFalse));
  }
  // With the call number loaded: `action` for call `nr`.
  void Call(long nr, uint32_t action) {
    Jump(BPF_JEQ, static_cast<uint32_t>(nr), 0, 1);
    Return(action);
  }
  // With the call number loaded: call `nr` is allowed when the argument word at `offset` names the
  // process itself (its pid), or, with `group`, also 0 or its process group (the negative pid).
  // The pid is known only in the new process: these words are filled in there (FilterCode).
  void OwnTarget(long nr, uint32_t offset, bool group) {
    Jump(BPF_JEQ, static_cast<uint32_t>(nr), 0, group ? 6 : 4);
    Load(offset);
    OwnTargetTest(group);
  }
  // The same tests with the word loaded already.
  void OwnTargetTest(bool group) {
    self_.push_back(code_.size());
    Jump(BPF_JEQ, 0, group ? 3 : 1, 0);
    if (group) {
      Jump(BPF_JEQ, 0, 2, 0);
      group_.push_back(code_.size());
      Jump(BPF_JEQ, 0, 1, 0);
    }
    Return(kEperm);
    Return(kAllow);
  }
  FilterCode Take() { return {std::move(code_), std::move(self_), std::move(group_)}; }

 private:
  std::vector<sock_filter> code_;
  std::vector<size_t> self_;
  std::vector<size_t> group_;
};

FilterCode BuildFilter() {
  Program p;
  p.Load(offsetof(seccomp_data, arch));
  p.Jump(BPF_JEQ, kArch, 1, 0);
  p.Return(SECCOMP_RET_KILL_PROCESS);  // another calling convention: nothing of ours uses it
  p.Load(offsetof(seccomp_data, nr));
#ifdef __X32_SYSCALL_BIT
  p.Jump(BPF_JGE, __X32_SYSCALL_BIT, 0, 1);
  p.Return(kEnosys);
#endif
  // ioctl: the requests above only.
  p.Jump(BPF_JEQ, __NR_ioctl, 0, static_cast<uint8_t>(2 + 2 * std::size(kIoctls)));
  p.Load(ArgLow(1));
  for (uint32_t request : kIoctls) {
    p.Jump(BPF_JEQ, request, 0, 1);
    p.Return(kAllow);
  }
  p.Return(kEperm);
  // prlimit64 on the process itself; its memory limit may be read, not changed.
  p.Jump(BPF_JEQ, __NR_prlimit64, 0, 11);
  p.Load(ArgLow(0));
  p.Jump(BPF_JEQ, 0, 1, 0);
  p.Return(kEperm);
  p.Load(ArgLow(1));
  p.Jump(BPF_JEQ, RLIMIT_DATA, 0, 5);
  p.Load(ArgLow(2));
  p.Jump(BPF_JEQ, 0, 0, 2);
  p.Load(ArgLow(2) + 4);
  p.Jump(BPF_JEQ, 0, 1, 0);
  p.Return(kEperm);
  p.Return(kAllow);
#ifdef __NR_setrlimit
  p.Jump(BPF_JEQ, __NR_setrlimit, 0, 4);
  p.Load(ArgLow(0));
  p.Jump(BPF_JEQ, RLIMIT_DATA, 0, 1);
  p.Return(kEperm);
  p.Return(kAllow);
#endif
  // clone: processes and threads, no new namespaces. clone3 passes its flags in memory the filter
  // cannot read: it fails with ENOSYS and the C library falls back to clone.
  p.Jump(BPF_JEQ, __NR_clone, 0, 4);
  p.Load(ArgLow(0));
  p.Jump(BPF_JSET, kNewNamespaces, 0, 1);
  p.Return(kEperm);
  p.Return(kAllow);
  // Signals go to the process itself only: kill to its pid, 0 or its process group (which holds
  // what it forked: it cannot leave the group, setpgid and setsid being unknown to the filter);
  // tgkill and tkill to its own threads. The kernel compares the low word (a pid_t) only.
  p.OwnTarget(__NR_kill, ArgLow(0), true);
  p.OwnTarget(__NR_tgkill, ArgLow(0), false);
  p.OwnTarget(__NR_tkill, ArgLow(0), false);
  // fcntl: a descriptor's owner, who gets its SIGIO or the signal F_SETSIG chose, is the process
  // itself or nobody (F_SETOWN_EX names it in memory the filter cannot read).
  p.Jump(BPF_JEQ, __NR_fcntl, 0, 11);
  p.Load(ArgLow(1));
  p.Jump(BPF_JEQ, F_SETOWN_EX, 0, 1);
  p.Return(kEperm);
  p.Jump(BPF_JEQ, F_SETOWN, 1, 0);
  p.Return(kAllow);
  p.Load(ArgLow(2));
  p.OwnTargetTest(true);
  for (long nr : kRefused) p.Call(nr, kEperm);
  for (long nr : kAllowed) p.Call(nr, kAllow);
  p.Return(kEnosys);
  return p.Take();
}

// What the probe found, written by the probe into the kernel's memory, which it shares.
struct ProbeSteps {
  int failedStep = 0;  // 0: all taken; else the step below that failed
  int error = 0;
  const std::vector<sock_filter>* filter = nullptr;
};
enum ProbeStep { kHasSeccomp = 1, kNoNewPrivs, kTakesFilters, kTakesOurs };

bool InstallFilter(const std::vector<sock_filter>& filter) {
  sock_fprog program{static_cast<unsigned short>(filter.size()),
                     const_cast<sock_filter*>(filter.data())};
  return QBX_POSIX_TRY(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program)) == 0;
}

// The smallest filter: whether the Linux kernel takes filters at all.
bool InstallAllowAll() {
  static sock_filter allowAll[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
  sock_fprog program{1, allowAll};
  return QBX_POSIX_TRY(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program)) == 0;
}

// In the probe: each step on the probe itself, the first that fails noted with its errno.
int Probe(void* argument) {
  auto& steps = *static_cast<ProbeSteps*>(argument);
  const bool taken = [&] {
    steps.failedStep = kHasSeccomp;
    if (QBX_POSIX_TRY(prctl(PR_GET_SECCOMP, 0, 0, 0, 0)) == -1) return false;
    steps.failedStep = kNoNewPrivs;
    if (QBX_POSIX_TRY(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0)) != 0) return false;
    steps.failedStep = kTakesFilters;
    if (!InstallAllowAll()) return false;
    steps.failedStep = kTakesOurs;
    return InstallFilter(*steps.filter);
  }();
  steps.error = taken ? 0 : errno;
  if (taken) steps.failedStep = 0;
  return 0;
}

}  // namespace

FilterProbe ProbeFilter(const std::vector<sock_filter>& filter) {
  ProbeSteps steps;
  steps.filter = &filter;
  // A process of its own tries the filter. It shares the kernel's memory, which waits until it
  // has ended, rather than a copy of it: it only installs filters on itself and ends, and copying
  // the kernel's address space would cost more. It returns rather than calling _exit, whose
  // callers' bookkeeping (a sanitizer's) expects the process's own stack.
  std::vector<char> stack(64 * 1024);
  const pid_t probe = QBX_POSIX_CALL(
      clone(Probe, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &steps));
  int status = 0;
  if (probe == -1)
    return {FilterProbe::Verdict::kRefused,
            std::string("cannot start its probe: ") + strerrordesc_np(errno)};
  if (QBX_POSIX_CALL(waitpid(probe, &status, 0)) != probe || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {FilterProbe::Verdict::kRefused, "its probe did not end well"};
  }
  const std::string error = strerrordesc_np(steps.error);
  // A Linux kernel without seccomp, without no_new_privs (both older than filters) or without
  // the filter mode answers EINVAL; anything else is not the kernel's lack.
  const bool lacks = steps.error == EINVAL;
  switch (steps.failedStep) {
    case 0: return {FilterProbe::Verdict::kTaken, ""};
    case kHasSeccomp:
      if (lacks) return {FilterProbe::Verdict::kNotTaken, "this Linux kernel has no seccomp"};
      return {FilterProbe::Verdict::kRefused, "cannot ask for seccomp: " + error};
    case kNoNewPrivs:
      if (lacks) return {FilterProbe::Verdict::kNotTaken, "this Linux kernel has no no_new_privs"};
      return {FilterProbe::Verdict::kRefused, "cannot set no_new_privs: " + error};
    case kTakesFilters:
      if (lacks)
        return {FilterProbe::Verdict::kNotTaken, "this Linux kernel takes no seccomp filter"};
      return {FilterProbe::Verdict::kRefused, "cannot install a filter: " + error};
    default: return {FilterProbe::Verdict::kRefused, "the filter is malformed: " + error};
  }
}

bool ProcessIsolation::Prepare(std::vector<std::string>* notes) {
  code_ = BuildFilter();
  FilterProbe probe = ProbeFilter(code_.code);
  filtering_ = probe.verdict == FilterProbe::Verdict::kTaken;
  if (probe.verdict == FilterProbe::Verdict::kNotTaken) {
    notes->push_back("objects run without a system-call filter: " + probe.reason);
  } else if (probe.verdict == FilterProbe::Verdict::kRefused) {
    notes->push_back("cannot isolate the objects: the system-call filter: " + probe.reason);
    return false;
  }
  if (kMemoryLimitApplies) {
    notes->push_back(memory_.Prepare());
  } else {
    notes->push_back("object memory: not bounded (a build with AddressSanitizer)");
  }
  return true;
}

std::vector<sock_filter> ProcessIsolation::Filter() const {
  return filtering_ ? code_.code : std::vector<sock_filter>();
}

QBX_NEW_PROCESS int ProcessIsolation::Install(sock_filter* filter) const {
  // This process's own pid goes into the filter's tests of a signal's target: each new process
  // fills it in in a copy of the filter of its own, whatever the other new processes do meanwhile.
  const auto self = static_cast<uint32_t>(RawCall(__NR_getpid));
  for (size_t slot : code_.self) filter[slot].k = self;
  for (size_t slot : code_.group) filter[slot].k = 0u - self;
  const int error = RawError(RawCall(__NR_prctl, PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
  if (error != 0) return error;
  const sock_fprog program{static_cast<unsigned short>(code_.code.size()), filter};
  return RawError(RawCall(__NR_prctl, PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program));
}

QBX_NEW_PROCESS int ProcessIsolation::Apply(uint64_t memoryBytes, sock_filter* filter) const {
  if (kMemoryLimitApplies) {
    rlimit data{};
    int error = RawError(RawCall(__NR_prlimit64, 0, RLIMIT_DATA, nullptr, &data));
    if (error != 0) return error;
    data.rlim_cur = data.rlim_max < memoryBytes ? data.rlim_max : memoryBytes;
    data.rlim_max = data.rlim_cur;
    error = RawError(RawCall(__NR_prlimit64, 0, RLIMIT_DATA, &data, nullptr));
    if (error != 0) return error;
    if (memory_.Active()) error = memory_.Join(memoryBytes);
    if (error != 0) return error;
  }
  return filtering_ ? Install(filter) : 0;
}

}  // namespace host::kernel
