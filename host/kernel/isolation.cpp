#include "host/kernel/isolation.h"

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
                                        QBX_CALL(fcntl) QBX_CALL(flock) QBX_CALL(dup) QBX_CALL(dup3)
                                            QBX_CALL(pipe2) QBX_CALL(umask)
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
  std::vector<sock_filter> Take() { return std::move(code_); }

 private:
  std::vector<sock_filter> code_;
};

std::vector<sock_filter> BuildFilter() {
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
  for (long nr : kRefused) p.Call(nr, kEperm);
  for (long nr : kAllowed) p.Call(nr, kAllow);
  p.Return(kEnosys);
  return p.Take();
}

}  // namespace

std::string ProcessIsolation::Prepare() {
  filter_ = BuildFilter();
  filtering_ = true;
  // A process of its own finds out whether this Linux kernel takes the filter. It shares the
  // kernel's memory, which waits until it has ended, rather than a copy of it: it only installs
  // the filter on itself and ends, and copying the kernel's address space would cost more.
  // It returns its exit status rather than calling _exit, whose callers' bookkeeping (a
  // sanitizer's) expects the process's own stack.
  std::vector<char> stack(64 * 1024);
  auto probeEntry = [](void* isolation) -> int {
    return static_cast<const ProcessIsolation*>(isolation)->Install() ? 0 : 1;
  };
  pid_t probe = QBX_POSIX_CALL(
      clone(probeEntry, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, this));
  int status = 0;
  filtering_ = probe > 0 && QBX_POSIX_CALL(waitpid(probe, &status, 0)) == probe &&
               WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (filtering_) return "";
  return "objects run without a system-call filter: this Linux kernel does not take one";
}

bool ProcessIsolation::Install() const {
  sock_fprog program{static_cast<unsigned short>(filter_.size()),
                     const_cast<sock_filter*>(filter_.data())};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool ProcessIsolation::Apply(uint64_t memoryBytes) const {
  if (kMemoryLimitApplies) {
    rlimit data{};
    if (getrlimit(RLIMIT_DATA, &data) != 0) return false;
    data.rlim_cur = std::min<rlim_t>(data.rlim_max, memoryBytes);
    data.rlim_max = data.rlim_cur;
    if (setrlimit(RLIMIT_DATA, &data) != 0) return false;
  }
  return !filtering_ || Install();
}

}  // namespace host::kernel
