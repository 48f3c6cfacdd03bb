// worker_confinement: privileges and capabilities dropped, a session and an environment of
// their own, Landlock and, in workers, a seccomp filter.
#include "contained/worker_confinement.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message_output.h"

extern char** environ;

namespace {

bool unconfined;

// Landlock's rights as the kernel numbers them (the system's header may be older than it).
const uint64_t kFsExecute = 1ull << 0, kFsWriteFile = 1ull << 1, kFsReadFile = 1ull << 2, kFsReadDir = 1ull << 3;
const uint64_t kFsRefer = 1ull << 13, kFsTruncate = 1ull << 14, kFsIoctlDev = 1ull << 15;
const uint64_t kFsFileRights = kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;
const uint64_t kNetBindTcp = 1ull << 0, kNetConnectTcp = 1ull << 1;
const uint64_t kScopeAbstractUnixSocket = 1ull << 0, kScopeSignal = 1ull << 1;
const unsigned kCreateRulesetVersion = 1u << 0;
const int kRulePathBeneath = 1;

struct RulesetAttributes {
  uint64_t handledFs;
  uint64_t handledNet;  // from ABI 4
  uint64_t scoped;      // from ABI 6
};

struct PathBeneath {
  uint64_t allowed;
  int32_t parentFd;
} __attribute__((packed));

// The most descriptors a worker may hold. Not much lower: without capabilities, a process may
// send a descriptor only while fewer than its limit are in flight over all of its user's unix
// sockets, and the program's orders and other workers' answers count too (at 64, a worker's
// answers were refused while a demo of many textures loaded ahead).
const rlim_t kWorkerDescriptors = 1024;

// The few ioctls a decoder may make: asking whether a stream is a terminal, and descriptor flags.
const unsigned long kHarmlessIoctls[] = {TCGETS, TIOCGWINSZ, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX};

// What the environment keeps: what the decoders read (SDL2_mixer's sound fonts and MIDI setup,
// the locale) and a sanitizer's options.
const char* const kKeptVariables[] = {"SDL_", "MIX_", "TIMIDITY_CFG=", "LANG=", "LC_", "ASAN_OPTIONS=",
                                      "UBSAN_OPTIONS=", "LSAN_OPTIONS="};

// /dev/null open for writing; a decoder that opens /dev/null to write gets a copy of it (SDL's
// disk audio driver writes there).
int nullForWriting = -1;

// The Landlock ABI the kernel offers; 0 when none.
int landlockAbi() {
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
  return abi < 0 ? 0 : (int)abi;
}

// Every file-system right of the ABI.
uint64_t fsRights(int abi) {
  uint64_t rights = (1ull << 13) - 1;  // ABI 1: execute .. make a symbolic link
  if (abi >= 2) rights |= kFsRefer;
  if (abi >= 3) rights |= kFsTruncate;
  if (abi >= 5) rights |= kFsIoctlDev;
  return rights;
}

// Allows `rights` beneath `path` (only the rights of a file when `path` is not a directory).
void allowBeneath(int ruleset, const char* path, uint64_t rights) {
  const int fd = open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    PathBeneath rule = {S_ISDIR(info.st_mode) ? rights : rights & kFsFileRights, fd};
    syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
  }
  close(fd);
}

// The paths of everything in "/" except /dev, read once in the starter (a worker may not list
// "/").
const std::vector<std::string>& topLevelEntries() {
  static std::vector<std::string> entries;
  static bool read;
  if (read) return entries;
  read = true;
  if (DIR* root = opendir("/")) {
    while (const dirent* entry = readdir(root)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "dev") entries.push_back("/" + name);
    }
    closedir(root);
  }
  return entries;
}

// Every file readable and none writable, except /dev, where only /dev/null (also writable),
// /dev/zero and the random devices may be opened; no TCP; no signal or abstract socket outside
// the domain. A process inside cannot ptrace a process outside, nor read its memory or
// environment.
bool applyLandlock(int abi) {
  if (abi < 1) return false;
  RulesetAttributes attributes = {fsRights(abi), abi >= 4 ? kNetBindTcp | kNetConnectTcp : 0,
                                  abi >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0};
  const size_t size = abi >= 6 ? sizeof attributes : abi >= 4 ? 2 * sizeof(uint64_t) : sizeof(uint64_t);
  const int ruleset = (int)syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
  if (ruleset < 0) return false;
  const uint64_t reading = kFsReadFile | kFsReadDir;
  for (const std::string& entry : topLevelEntries()) allowBeneath(ruleset, entry.c_str(), reading);
  allowBeneath(ruleset, "/dev/null", kFsReadFile | kFsWriteFile | (abi >= 3 ? kFsTruncate : 0));
  for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/random"}) allowBeneath(ruleset, device, kFsReadFile);
  const bool applied = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return applied;
}

// No capability now or ever again: as root, the process keeps uid 0 but none of root's powers
// (ptrace and memory of any process, ignoring file modes, signals to anyone).
void dropCapabilities() {
  for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
    if (prctl(PR_CAPBSET_READ, capability, 0, 0, 0) == 1) prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // No root powers from uid 0, nor from a set-uid change, and these bits locked.
  prctl(PR_SET_SECUREBITS, 0xef, 0, 0, 0);
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  syscall(SYS_capset, &header, none);
}

bool keptVariable(const char* entry) {
  for (const char* prefix : kKeptVariables)
    if (strncmp(entry, prefix, strlen(prefix)) == 0) return true;
  return false;
}

// Keeps only the variables decoders read; the others are overwritten in place, so that the
// worker's memory no longer holds them (a variable that lies in read-only memory stays).
void narrowEnvironment() {
  if (!environ) return;
  size_t kept = 0;
  for (size_t i = 0; environ[i]; ++i) {
    char* entry = environ[i];
    if (keptVariable(entry)) {
      environ[kept++] = entry;
      continue;
    }
    static const char zeros[4096] = {};
    for (size_t left = strlen(entry), at = 0; left > 0;) {
      const size_t piece = left < sizeof zeros ? left : sizeof zeros;
      iovec from = {const_cast<char*>(zeros), piece}, to = {entry + at, piece};
      if (process_vm_writev(getpid(), &from, 1, &to, 1, 0) != (ssize_t)piece) break;
      at += piece;
      left -= piece;
    }
  }
  environ[kept] = nullptr;
}

// An open for writing, trapped by the filter: /dev/null gets a copy of /dev/null, anything
// else is refused.
void onTrappedOpen(int, siginfo_t* info, void* context) {
#if defined(__x86_64__) || defined(__aarch64__)
  const int saved = errno;
  long result = -EACCES;
#if defined(__x86_64__)
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const bool at = info->si_syscall == SYS_openat;
  const char* path = reinterpret_cast<const char*>(registers[at ? REG_RSI : REG_RDI]);
  const long flags = registers[at ? REG_RDX : REG_RSI];
#else
  unsigned long long* registers = static_cast<ucontext_t*>(context)->uc_mcontext.regs;
  const char* path = reinterpret_cast<const char*>(registers[1]);
  const long flags = (long)registers[2];
#endif
  if (nullForWriting >= 0 && path && strcmp(path, "/dev/null") == 0 && (flags & O_DIRECTORY) == 0) {
    result = fcntl(nullForWriting, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    if (result < 0) result = -errno;
  }
#if defined(__x86_64__)
  registers[REG_RAX] = result;
#else
  registers[0] = (unsigned long long)result;
#endif
  errno = saved;
#endif
}

// Adds the filter's rules. A rule for a call the architecture does not have is left out; that
// call is then refused, like every call no rule allows.
void addRules(scmp_filter_ctx filter, uint32_t refuseOpen) {
  static const int allowed[] = {
      // Files already open, and reading the file system.
      SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(readv), SCMP_SYS(writev), SCMP_SYS(pread64), SCMP_SYS(pwrite64),
      SCMP_SYS(preadv), SCMP_SYS(pwritev), SCMP_SYS(preadv2), SCMP_SYS(pwritev2), SCMP_SYS(lseek), SCMP_SYS(close),
      SCMP_SYS(close_range), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(statx),
      SCMP_SYS(fstatfs), SCMP_SYS(statfs), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
      SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(getdents), SCMP_SYS(getcwd),
      SCMP_SYS(chdir), SCMP_SYS(fchdir), SCMP_SYS(fcntl), SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3),
      SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(fadvise64), SCMP_SYS(readahead), SCMP_SYS(fsync),
      SCMP_SYS(fdatasync), SCMP_SYS(umask),
      // Memory, including the sealed memory of answers.
      SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mprotect), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk),
      SCMP_SYS(msync), SCMP_SYS(mincore), SCMP_SYS(memfd_create), SCMP_SYS(ftruncate), SCMP_SYS(fallocate),
      SCMP_SYS(membarrier), SCMP_SYS(get_mempolicy),
      // Threads, time, waiting.
      SCMP_SYS(futex), SCMP_SYS(futex_waitv), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq),
      SCMP_SYS(set_tid_address), SCMP_SYS(arch_prctl), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
      SCMP_SYS(sched_getparam), SCMP_SYS(sched_getscheduler), SCMP_SYS(sched_get_priority_max),
      SCMP_SYS(sched_get_priority_min), SCMP_SYS(sched_getattr), SCMP_SYS(getpriority), SCMP_SYS(getcpu),
      SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
      SCMP_SYS(gettimeofday), SCMP_SYS(time), SCMP_SYS(times), SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(select),
      SCMP_SYS(pselect6), SCMP_SYS(epoll_create), SCMP_SYS(epoll_create1), SCMP_SYS(epoll_ctl), SCMP_SYS(epoll_wait),
      SCMP_SYS(epoll_pwait), SCMP_SYS(epoll_pwait2), SCMP_SYS(eventfd2), SCMP_SYS(timerfd_create),
      SCMP_SYS(timerfd_settime), SCMP_SYS(timerfd_gettime), SCMP_SYS(timer_create), SCMP_SYS(timer_settime),
      SCMP_SYS(timer_gettime), SCMP_SYS(timer_getoverrun), SCMP_SYS(timer_delete), SCMP_SYS(getitimer),
      SCMP_SYS(setitimer), SCMP_SYS(alarm), SCMP_SYS(pause), SCMP_SYS(wait4), SCMP_SYS(waitid),
      // Signals to itself, and its own state.
      SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigpending),
      SCMP_SYS(rt_sigtimedwait), SCMP_SYS(rt_sigsuspend), SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall),
      SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(getpid), SCMP_SYS(getppid), SCMP_SYS(gettid),
      SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(getgroups),
      SCMP_SYS(getresuid), SCMP_SYS(getresgid), SCMP_SYS(getpgrp), SCMP_SYS(getpgid), SCMP_SYS(getsid),
      SCMP_SYS(getrlimit), SCMP_SYS(getrusage), SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(prctl),
      SCMP_SYS(capget), SCMP_SYS(getrandom),
      // The channel it was given.
      SCMP_SYS(sendmsg), SCMP_SYS(recvmsg), SCMP_SYS(sendto), SCMP_SYS(recvfrom), SCMP_SYS(sendmmsg),
      SCMP_SYS(recvmmsg), SCMP_SYS(shutdown), SCMP_SYS(getsockopt), SCMP_SYS(setsockopt), SCMP_SYS(getsockname),
      SCMP_SYS(getpeername),
  };
  auto add = [&](uint32_t action, int call, unsigned count, scmp_arg_cmp condition) {
    if (count) seccomp_rule_add(filter, action, call, 1, condition);
    else seccomp_rule_add(filter, action, call, 0);
  };
  const scmp_arg_cmp none = SCMP_A0(SCMP_CMP_EQ, 0);
  for (int call : allowed) add(SCMP_ACT_ALLOW, call, 0, none);
  // Opening to read only; an open to write is trapped (/dev/null is given) or refused.
  // (O_TMPFILE includes the O_DIRECTORY bit, which opening a folder sets too: only its own bit
  // counts.)
  const uint64_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
  add(SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0));
  add(SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0));
  for (uint64_t bit = 1; bit <= writing; bit <<= 1) {
    if (!(writing & bit)) continue;
    add(refuseOpen, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit));
    add(refuseOpen, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, bit, bit));
  }
  // The filter cannot see the flags of openat2 or clone3: both fail with ENOSYS, and callers
  // fall back to openat and clone.
  add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0, none);
  add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0, none);
  // Threads, not processes.
  add(SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  // Signals to itself (each worker's own filter keeps them there), and its own limits.
  for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
    add(SCMP_ACT_ALLOW, call, 0, none);
  add(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
  add(SCMP_ACT_ALLOW, SCMP_SYS(setrlimit), 0, none);
  for (unsigned long request : kHarmlessIoctls) add(SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, request));
}

#if defined(__x86_64__) || defined(__aarch64__)
const uint32_t kRefuseOpen = SCMP_ACT_TRAP;
#else
const uint32_t kRefuseOpen = SCMP_ACT_ERRNO(EACCES);
#endif

// The compiled filter allowing what decoding needs (the rest fails with EPERM), made once in the
// starter: making it takes most of a millisecond, loading it a few microseconds.
std::vector<sock_filter> decodingProgram;

bool buildDecodingProgram() {
  if (!decodingProgram.empty()) return true;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return false;
  const int fd = memfd_create("filter", MFD_CLOEXEC);
  addRules(filter, kRefuseOpen);
  bool built = fd >= 0 && seccomp_export_bpf(filter, fd) == 0;
  seccomp_release(filter);
  const off_t size = built ? lseek(fd, 0, SEEK_END) : -1;
  built = size > 0 && size % (off_t)sizeof(sock_filter) == 0 && size / (off_t)sizeof(sock_filter) <= BPF_MAXINSNS;
  if (built) {
    decodingProgram.resize((size_t)size / sizeof(sock_filter));
    built = pread(fd, decodingProgram.data(), (size_t)size, 0) == size;
  }
  if (fd >= 0) close(fd);
  if (!built) decodingProgram.clear();
  return built;
}

// Signals to no process but itself: a small filter of its own process id.
bool applyOwnSignalsFilter() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  const uint64_t self = (uint64_t)getpid();
  bool added = true;
  for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
    added = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, SCMP_A0(SCMP_CMP_NE, self)) == 0 && added;
  const bool applied = added && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return applied;
}

// The worker's filters; an open to write traps into onTrappedOpen.
bool applySeccomp() {
  struct sigaction trap;
  memset(&trap, 0, sizeof trap);
  trap.sa_sigaction = onTrappedOpen;
  trap.sa_flags = SA_SIGINFO;
  nullForWriting = open("/dev/null", O_WRONLY | O_CLOEXEC);
  sigaction(SIGSYS, &trap, nullptr);
  if (!buildDecodingProgram() || !applyOwnSignalsFilter()) return false;
  sock_fprog program = {(unsigned short)decodingProgram.size(), decodingProgram.data()};
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Sets the limit to `value`, or keeps a lower one, and the hard limit with it.
void lowerLimit(int resource, rlim_t value) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < value) value = limit.rlim_cur;
  limit = {value, value};
  setrlimit(resource, &limit);
}

// What the starter and the workers both take.
void confineProcess() {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  setsid();
  dropCapabilities();
  applyLandlock(landlockAbi());
}

// Whether the kernel takes seccomp filters.
bool seccompAvailable() {
  const uint32_t action = SECCOMP_RET_ERRNO;
  return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

}  // namespace

void confineContainedStarter() {
  if (unconfined) return;
  buildDecodingProgram();
  narrowEnvironment();
  confineProcess();
}

void confineContainedWorker() {
  if (unconfined) return;
  confineProcess();
  lowerLimit(RLIMIT_NOFILE, kWorkerDescriptors);
  applySeccomp();
}

void guardProgramFromWorkers() {
  if (unconfined) return;
  const int abi = landlockAbi();
  std::string missing;
  if (abi < 1) {
    // Without Landlock, a process of the same user may read a dumpable program's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    missing += "; Landlock: they can read every file the user can, devices and terminals included";
  } else {
    if (abi < 4) missing += "; Landlock's network rules (seccomp refuses their sockets still)";
    if (abi < 6) missing += "; Landlock's scopes (seccomp refuses their signals to others still)";
  }
  if (!seccompAvailable())
    missing += "; seccomp: they can open sockets, start processes and signal the program's other workers";
  if (!missing.empty()) writeDebugLine(("Decoder workers run without" + missing.substr(1)).c_str());
}

void leaveContainedWorkersUnconfined() { unconfined = true; }
