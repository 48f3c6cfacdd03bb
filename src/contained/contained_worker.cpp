// contained_worker: the starter's loop, and a worker's: an order, its limits, the task, the
// answer.
#include "contained/contained_worker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "contained/contained_protocol.h"
#include "contained/file_bytes.h"
#include "contained/worker_confinement.h"

// When a sanitizer catches a task's fault, the outcome reports it: the sanitizer's report is
// written nowhere, and the worker ends as a crash rather than through a fuzzer's handler,
// which would count the fault as a finding of its own.
#if defined(__SANITIZE_ADDRESS__)
#define CONTAINED_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTAINED_SANITIZED 1
#endif
#endif
#ifdef CONTAINED_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

const int kExitFailed = 102;
// A worker that has grown by this much since it started leaves after its answer and a new one
// takes its place, so what one job left behind does not weigh on the next.
const uint64_t kRetireGrowth = 256ull << 20;
// How much of a task's printing is kept on each stream.
const int kCaptureBytes = 1 << 20;

bool inside;
int channel = -1;
uint64_t sequence;
bool surveying;
int capturedOut = -1, capturedErr = -1;  // read ends of what the task prints

void report(uint32_t kind) {
  WorkReport r;
  memset(&r, 0, sizeof r);
  r.magic = CONTAINED_MAGIC;
  r.kind = kind;
  r.sequence = sequence;
  sendRecord(channel, &r, sizeof r, -1, -1);
}

[[noreturn]] void leaveOutOfMemory() {
  report(REPORT_OUT_OF_MEMORY);
  _exit(kExitFailed);
}

void onProcessorLimit(int) {
  report(REPORT_OUT_OF_TIME);
  _exit(kExitFailed);
}

#ifdef CONTAINED_SANITIZED
void sanitizerDeath() { _exit(kExitFailed); }

void quietSanitizer() {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(null)));
  __sanitizer_set_death_callback(sanitizerDeath);
}
#else
void quietSanitizer() {}
#endif

// Sets a soft limit, never above the hard one.
void setSoftLimit(int resource, rlim_t value) {
  rlimit current;
  if (getrlimit(resource, &current) != 0) return;
  if (current.rlim_max != RLIM_INFINITY && (value == RLIM_INFINITY || value > current.rlim_max))
    value = current.rlim_max;
  rlimit changed = {value, current.rlim_max};
  setrlimit(resource, &changed);
}

// Processor seconds used so far, rounded up.
rlim_t processorSeconds() {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return (rlim_t)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
}

// Restores default handling for the signals a task may die of (no core file: its limit is 0)
// and blocks none.
void plainSignals() {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGCHLD, SIGINT, SIGTERM, SIGHUP,
                     SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
}

// Standard input from /dev/null; output to /dev/null too, or (`capture`) into pipes that the
// worker reads after each task. Writes never block: what does not fit is dropped.
void redirectStandardStreams(bool capture) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  if (!capture) return;
  int* ends[2] = {&capturedOut, &capturedErr};
  for (int stream = 0; stream < 2; ++stream) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) continue;
    fcntl(pipe[1], F_SETPIPE_SZ, kCaptureBytes);
    fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(pipe[1], F_SETFL, O_NONBLOCK);
    dup2(pipe[1], 1 + stream);
    close(pipe[1]);
    *ends[stream] = pipe[0];
  }
}

// What waits in a capture pipe.
std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = fd < 0 ? 0 : read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, (size_t)n);
  }
}

struct Pieces {
  const std::string* parts[3];
};

void copyPieces(void* context, char* to) {
  const Pieces* pieces = static_cast<const Pieces*>(context);
  for (const std::string* part : pieces->parts) {
    memcpy(to, part->data(), part->size());
    to += part->size();
  }
}

// The order's memory (`size` bytes of `fd`), mapped read-only; nullptr when empty or unmappable.
const char* mapInput(int fd, uint64_t size) {
  if (fd < 0 || size == 0) return nullptr;
  void* mapping = mmap(nullptr, (size_t)size, PROT_READ, MAP_PRIVATE, fd, 0);
  return mapping == MAP_FAILED ? nullptr : static_cast<const char*>(mapping);
}

// Runs one order and answers it.
void runOrder(const WorkOrder& order, int requestFd, int fileFd) {
  const ContainedTaskEntry* entry = containedTaskAt(order.task);
  sequence = order.sequence;
  surveying = order.survey != 0;
  uint64_t size = 0, resident = 0;
  processMemory(getpid(), &size, &resident);
  WorkReport started;
  memset(&started, 0, sizeof started);
  started.magic = CONTAINED_MAGIC;
  started.kind = REPORT_STARTED;
  started.sequence = sequence;
  started.residentBytes = resident;
  started.startedMs = monotonicMs();
  if (!sendRecord(channel, &started, sizeof started, -1, -1)) _exit(0);

  char directory[CONTAINED_DIRECTORY_SIZE];
  memcpy(directory, order.directory, sizeof directory);
  directory[sizeof directory - 1] = '\0';
  if (chdir(directory) != 0 && chdir("/") != 0) _exit(kExitFailed);
  const char* request = mapInput(requestFd, order.requestBytes);
  const char* file = order.hasFile ? mapInput(fileFd, order.fileBytes) : nullptr;
  ContainedInput input = {request, request ? (size_t)order.requestBytes : 0, file, file ? (size_t)order.fileBytes : 0,
                          order.hasFile ? fileFd : -1};

  // The address space stops large allocations at once; the program watches what is resident.
  setSoftLimit(RLIMIT_AS, (rlim_t)(size + order.memoryBytes));
  setSoftLimit(RLIMIT_CPU, processorSeconds() + order.milliseconds / 1000 + 2);
  ContainedOutput output;
  try {
    entry->task(&input, &output);
  } catch (const std::bad_alloc&) {
    leaveOutOfMemory();
  } catch (...) {
    _exit(kExitFailed);
  }
  setSoftLimit(RLIMIT_AS, RLIM_INFINITY);
  setSoftLimit(RLIMIT_CPU, RLIM_INFINITY);
  if (request) munmap(const_cast<char*>(request), (size_t)order.requestBytes);
  if (file) munmap(const_cast<char*>(file), (size_t)order.fileBytes);

  fflush(stdout);
  fflush(stderr);
  clearerr(stdout);
  clearerr(stderr);
  const std::string out = drain(capturedOut), err = drain(capturedErr);
  Pieces pieces = {{&output.reply, &out, &err}};
  const uint64_t total = output.reply.size() + out.size() + err.size();
  int replyFd = sealedMemoryOf(total, copyPieces, &pieces);
  if (replyFd < 0) leaveOutOfMemory();
  WorkReport answer;
  memset(&answer, 0, sizeof answer);
  answer.magic = CONTAINED_MAGIC;
  answer.kind = REPORT_ANSWER;
  answer.sequence = sequence;
  answer.replyBytes = output.reply.size();
  answer.outBytes = out.size();
  answer.errBytes = err.size();
  answer.dataBytes = output.dataFd >= 0 ? output.dataBytes : 0;
  if (!sendRecord(channel, &answer, sizeof answer, replyFd, output.dataFd) || output.leave) _exit(0);
  close(replyFd);
  if (output.dataFd >= 0) close(output.dataFd);
  surveying = false;
}

// A worker's life on `socket`, in a process forked from the starter `starter`.
[[noreturn]] void runWorker(int socket, pid_t starter) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != starter) _exit(0);
  channel = socket;
  plainSignals();
  struct sigaction limit;
  memset(&limit, 0, sizeof limit);
  limit.sa_handler = onProcessorLimit;
  sigaction(SIGXCPU, &limit, nullptr);
  setSoftLimit(RLIMIT_CORE, 0);
  std::set_new_handler(leaveOutOfMemory);
  quietSanitizer();
  redirectStandardStreams(true);
  confineContainedWorker();
  uint64_t size = 0, base = 0;
  processMemory(getpid(), &size, &base);
  for (;;) {
    WorkOrder order;
    int requestFd, fileFd;
    const int got = receiveRecord(socket, &order, sizeof order, &requestFd, &fileFd, true);
    if (got == 0) _exit(0);
    if (got < 0 || order.magic != CONTAINED_MAGIC || !containedTaskAt(order.task)) _exit(kExitFailed);
    runOrder(order, requestFd, fileFd);
    if (requestFd >= 0) close(requestFd);
    if (fileFd >= 0) close(fileFd);
    uint64_t resident = 0;
    if (processMemory(getpid(), &size, &resident) && resident > base + kRetireGrowth) _exit(0);
  }
}

// Leaves only the starter's socket open, as descriptor 3.
int keepOnly(int control) {
  if (control != 3) {
    if (dup2(control, 3) < 0) _exit(kExitFailed);
    close(control);
  }
  fcntl(3, F_SETFD, FD_CLOEXEC);
  syscall(SYS_close_range, 4u, ~0u, 0u);
  return 3;
}

// In the starter: runs every task's warm-up, so that every worker starts with what it prepares,
// and then confines the starter.
bool prepareStarter() {
  for (uint32_t i = 0; i < containedTaskCount(); ++i) {
    const ContainedTaskEntry* entry = containedTaskAt(i);
    if (!entry->warmUp) continue;
    try {
      entry->warmUp();
    } catch (...) {
    }
  }
  fflush(stdout);
  confineContainedStarter();
  return true;
}

}  // namespace

[[noreturn]] void runContainedStarter(int control, pid_t program, bool warmLater) {
  inside = true;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  // Signals from the terminal are for the program alone; the starter and its workers have no
  // terminal.
  setsid();
  plainSignals();
  struct sigaction reap;
  memset(&reap, 0, sizeof reap);
  reap.sa_handler = SIG_IGN;  // workers that end are reaped by the system
  sigaction(SIGCHLD, &reap, nullptr);
  control = keepOnly(control);
  redirectStandardStreams(false);
  bool ready = false;
  if (!warmLater) ready = prepareStarter();
  const pid_t self = getpid();
  for (;;) {
    StartOrder order;
    int socket, extra;
    const int got = receiveRecord(control, &order, sizeof order, &socket, &extra, true);
    if (got == 0) _exit(0);
    if (extra >= 0) close(extra);
    if (got < 0 || order.magic != CONTAINED_MAGIC || socket < 0) {
      if (socket >= 0) close(socket);
      continue;
    }
    if (!ready) ready = prepareStarter();
    const pid_t pid = fork();
    if (pid == 0) {
      close(control);
      runWorker(socket, self);
    }
    const int pidfd = pid > 0 ? (int)syscall(SYS_pidfd_open, pid, 0) : -1;
    StartReport answer = {CONTAINED_MAGIC, pid > 0 ? (int32_t)pid : -1};
    sendRecord(control, &answer, sizeof answer, pidfd, -1);
    close(socket);
    if (pidfd >= 0) close(pidfd);
  }
}

bool insideContainedWorker() { return inside; }

bool containedSurveying() { return inside && surveying; }

namespace {

void appendWord(std::string* to, uint64_t value) { to->append(reinterpret_cast<const char*>(&value), sizeof value); }

void appendText(std::string* to, const std::string& text) {
  appendWord(to, text.size());
  to->append(text);
}

}  // namespace

bool noteContainedJob(const ContainedJob* job) {
  if (!containedSurveying() || job->ownBytes) return false;
  std::string note;
  appendWord(&note, (uint64_t)job->task);
  appendWord(&note, job->fileMaxBytes);
  char here[CONTAINED_DIRECTORY_SIZE];
  appendText(&note, !job->directory.empty() ? job->directory : getcwd(here, sizeof here) ? std::string(here) : "");
  appendText(&note, job->filePath ? job->filePath : "");
  appendText(&note, job->request);
  Pieces pieces = {{&note, &note, &note}};
  std::string none;
  pieces.parts[1] = pieces.parts[2] = &none;
  int fd = sealedMemoryOf(note.size(), copyPieces, &pieces);
  if (fd < 0) return false;
  WorkReport r;
  memset(&r, 0, sizeof r);
  r.magic = CONTAINED_MAGIC;
  r.kind = REPORT_NOTE;
  r.sequence = sequence;
  r.replyBytes = note.size();
  const bool sent = sendRecord(channel, &r, sizeof r, fd, -1);
  close(fd);
  return sent;
}
