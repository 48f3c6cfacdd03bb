// contained_service: the program's side: the starter, its workers, the jobs queued, sent and
// answered, the answers kept ahead of need and those remembered.
#include "contained/contained_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "contained/contained_protocol.h"
#include "contained/contained_worker.h"
#include "contained/worker_confinement.h"
#include "platform/message_output.h"

// A sanitizer's allocator pads every block and keeps freed ones aside for a while: the same
// work takes several times the memory under it.
#if defined(__SANITIZE_ADDRESS__)
#define CONTAINED_MEMORY_FACTOR 4
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTAINED_MEMORY_FACTOR 4
#endif
#endif
#ifndef CONTAINED_MEMORY_FACTOR
#define CONTAINED_MEMORY_FACTOR 1
#endif

namespace {

// How often the workers' memory is looked at while the program waits.
const int kWatchIntervalMs = 5;
const int kWorkersMax = 16;
// Orders a worker holds at once: the one it runs and the next, so that it goes on while the
// program is busy elsewhere.
const size_t kDepth = 2;
// A job fails when this many new workers in a row end before beginning it: no worker that
// works can be had.
const int kLostWorkersMax = 3;
// Bounds on the jobs handed over ahead of need and not taken yet, and on the bytes they hold
// (each file once, and their answers). At a bound a survey waits, and an answer that would
// pass it is dropped (the job runs again when it is asked for).
const int kAheadMax = 48;
const uint64_t kAheadBytesMax = 256ull << 20;
// What one survey may cost the program: the notes taken (repeats count) and the bytes read for
// them (the notes and the files they name). Past either bound the survey is ended: its work
// is only a hint.
const uint64_t kSurveyNotesMax = 8192;
const uint64_t kSurveyBytesMax = 1ull << 30;
// How many notes are taken in a row before the program looks at its other workers again.
const int kNotesAtATime = 32;
// What is kept of a task's printing on each stream.
const uint64_t kPrintedMax = 64 << 10;
// How long the starter may take to answer a start order (a fork; the first one also waits
// for the starter's warm-up), and how long it may stay stopped before it counts as gone.
const int kStarterAnswerMs = 5000;
const int kStarterStoppedMs = 100;
// Descriptors kept free for the program when the number of workers is chosen, and how many
// each worker takes (its socket and pidfd, and the memory of a job and of its answer).
const int kDescriptorsKept = 24;
const int kDescriptorsPerWorker = 4;
// The largest file a survey's note may have read for its job: the largest any job reads.
const uint64_t kNoteFileMax = 256ull << 20;
// Answers remembered at most; beyond, they are all forgotten (and tried again when asked).
const size_t kRememberedMax = 4096;

enum EntryState { ENTRY_QUEUED, ENTRY_SENT, ENTRY_ANSWERED };

struct Entry {
  int task = -1;
  std::string directory;
  std::string request;
  FileBytes file = noFileBytes();
  std::string key;  // empty: never shared
  EntryState state = ENTRY_QUEUED;
  bool ahead = false;   // handed over ahead of need and not taken yet
  bool survey = false;  // its answer is dropped
  bool dropped = false; // nobody will take it: dropped when its answer arrives
  int lostWorkers = 0;  // new workers that ended before beginning it
  ContainedAnswer answer;
};

struct Worker {
  pid_t pid = -1;
  int pidfd = -1;
  int channel = -1;
  std::deque<uint64_t> orders;  // sent, oldest first; the first runs once `started`
  bool started = false;
  bool everStarted = false;  // it has begun an order (one that never has may not work at all)
  uint64_t baseResident = 0;
  // The first order's deadline counts from when the order became the first until the worker
  // begins it (so a worker that never begins is ended too), then from when it began.
  uint64_t deadlineMs = 0;
  uint64_t memoryLimit = 0;
  bool survey = false;
  int starter = 0;  // the starter that made it
};

// A starter is the program's child and is never waited for, so its process id is not reused
// while it lives. It holds no descriptor of the program's except its socket (descriptors may be
// few).
struct Starter {
  pid_t pid = -1;
  int control = -1;  // the socket to it; -1 when it is gone or was never there
};

// The starter in use, and a spare forked beside it while the program is still small. The spare
// takes over when the first is stopped or gone, so the program never forks once it is large and
// has threads. With neither left, the service is gone for good and says so once.
Starter starters[2];
int inUse;
bool serviceStarted;
bool broken;  // no starter left
uint64_t nextSequence = 1;
std::unordered_map<uint64_t, Entry> entries;
std::unordered_map<std::string, uint64_t> byKey;
std::deque<uint64_t> queue;
std::vector<Worker> workers;
std::unordered_map<std::string, ContainedAnswer> remembered;
std::unordered_set<size_t> taken;  // hashed keys of answers taken: notes of them come too late
int aheadCount;
ContainedAheadCounts aheadCounts;
uint64_t fileBytesRead;  // by the program for jobs, since it started
// The survey's notes so far: their count, the bytes read for them, and a hash of each (a repeat
// is dropped before anything is looked up).
uint64_t surveyNotes, surveyBytes;
std::unordered_set<size_t> surveyNoteHashes;
int allowedWorkers = 1;

void prefetchJob(const ContainedJob* job);

// One worker per processor the program may use, but only as many as leave the program enough
// descriptors of its own: each worker holds two, and each job a few while it is in flight.
int workersAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    count = std::min<int64_t>(count, ((int64_t)files.rlim_cur - kDescriptorsKept) / kDescriptorsPerWorker);
  return std::max(1, std::min(count, kWorkersMax));
}

std::string currentDirectoryText() {
  char here[CONTAINED_DIRECTORY_SIZE];
  return getcwd(here, sizeof here) ? std::string(here) : std::string();
}

// What makes two jobs the same: task, directory, file (its path, identity and bound) and request.
std::string keyOf(int task, const std::string& directory, const char* path, const FileIdentity* identity,
                  uint64_t fileMax, const std::string& request) {
  std::string key(reinterpret_cast<const char*>(&task), sizeof task);
  key += directory;
  key.push_back('\0');
  key += path ? path : "";
  key.push_back('\0');
  if (identity) key.append(reinterpret_cast<const char*>(identity), sizeof *identity);
  // A file read under a larger bound is not what a job of a smaller one would have been given.
  if (path) key.append(reinterpret_cast<const char*>(&fileMax), sizeof fileMax);
  key.push_back('\0');
  return key + request;
}

size_t hashOf(const std::string& key) { return std::hash<std::string>()(key); }

// Where the file of a job run in `directory` is: a relative path is taken from that directory,
// not from the one current when the job is handed over (a survey's notes come from other
// folders).
std::string filePathIn(const std::string& directory, const char* path) {
  if (path[0] == '/' || directory.empty()) return path;
  return directory + "/" + path;
}

void writeOut(const std::string& out, const std::string& err) {
  if (!out.empty()) {
    fwrite(out.data(), 1, out.size(), stdout);
    fflush(stdout);
  }
  if (!err.empty()) {
    fwrite(err.data(), 1, err.size(), stderr);
    fflush(stderr);
  }
}

// Forgets an entry and what it holds.
void eraseEntry(uint64_t sequence) {
  auto found = entries.find(sequence);
  if (found == entries.end()) return;
  Entry& entry = found->second;
  if (entry.ahead) --aheadCount;
  if (!entry.key.empty()) byKey.erase(entry.key);
  releaseFileBytes(&entry.file);
  releaseContainedAnswer(&entry.answer);
  entries.erase(found);
}

// The entry has its answer (outcome set, reply filled by the caller).
void finish(uint64_t sequence, ContainedOutcome outcome) {
  auto found = entries.find(sequence);
  if (found == entries.end()) return;
  Entry& entry = found->second;
  entry.state = ENTRY_ANSWERED;
  entry.answer.outcome = outcome;
  // Once the service is gone, it has said so: no word for each job it leaves out.
  entry.answer.quiet = outcome == CONTAINED_NOT_STARTED && broken;
  if (outcome != CONTAINED_DONE) {
    entry.answer.reply.clear();
    if (entry.answer.dataFd >= 0) close(entry.answer.dataFd);
    entry.answer.dataFd = -1;
    entry.answer.dataBytes = 0;
  }
  if (entry.survey || entry.dropped) eraseEntry(sequence);
}

// A worker is gone: the job it was running gets `outcome`, and the jobs waiting behind it go
// back to the head of the queue. With `starterLost` the worker went down with its starter:
// nothing was its own fault, so the running job goes back too.
void releaseWorker(size_t index, ContainedOutcome outcome, bool starterLost) {
  Worker w = workers[index];
  workers.erase(workers.begin() + (long)index);
  close(w.channel);
  if (w.pidfd >= 0) close(w.pidfd);
  for (size_t i = w.orders.size(); i > 0; --i) {
    const uint64_t sequence = w.orders[i - 1];
    auto found = entries.find(sequence);
    if (found == entries.end()) continue;
    if (i == 1 && w.started && !starterLost) {
      finish(sequence, outcome);
    } else if (found->second.survey || found->second.dropped) {
      finish(sequence, CONTAINED_CRASHED);
    } else if (i == 1 && !w.everStarted && !starterLost && ++found->second.lostWorkers >= kLostWorkersMax) {
      finish(sequence, CONTAINED_NOT_STARTED);  // no worker that works could be had for it
    } else {
      found->second.state = ENTRY_QUEUED;
      queue.push_front(sequence);
    }
  }
}

void signalProcess(int pidfd, pid_t pid, int signal) {
  // By its pidfd where there is one: once the process is gone, its id may be reused.
  if (pidfd >= 0) syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
  else if (pid > 0) kill(pid, signal);
}

// Whether the starter has ended (its socket closed).
bool starterEnded(const Starter& s) {
  if (s.control < 0) return true;
  pollfd look = {s.control, 0, 0};
  return poll(&look, 1, 0) > 0 && (look.revents & (POLLHUP | POLLERR));
}

// Whether the starter stands stopped (by a signal or a tracer).
bool starterStopped(const Starter& s) {
  char path[64], text[256];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)s.pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* state = strrchr(text, ')');  // the name may hold anything but ends at the last ')'
  return state && state[1] == ' ' && (state[2] == 'T' || state[2] == 't');
}

// The starter `index` is stopped or gone: end it and its workers (their jobs go back to the
// queue) and let the spare take over. With no starter left, the service is gone; it says so
// once.
void starterLost(int index) {
  Starter& s = starters[index];
  if (s.control < 0) return;
  // Kill only a starter that is still there: an ended one may have been reaped already (when
  // the program ignores SIGCHLD), and its process id reused.
  if (!starterEnded(s)) kill(s.pid, SIGKILL);
  close(s.control);
  s = Starter();
  for (size_t i = workers.size(); i > 0; --i) {
    if (workers[i - 1].starter != index) continue;
    signalProcess(workers[i - 1].pidfd, workers[i - 1].pid, SIGKILL);
    releaseWorker(i - 1, CONTAINED_NOT_STARTED, true);
  }
  if (index != inUse) return;
  const int other = 1 - index;
  if (starters[other].control >= 0) {
    inUse = other;
    return;
  }
  broken = true;
  showMessageBox("The decoding service has stopped: the images, meshes, music and shaders not loaded yet are left out.");
}

// A worker that is gone, of itself or with its starter.
void workerGone(size_t index, ContainedOutcome outcome) {
  const int starter = workers[index].starter;
  if (starterEnded(starters[starter])) starterLost(starter);
  else releaseWorker(index, outcome, false);
}

void killWorker(size_t index, ContainedOutcome outcome) {
  const Worker& w = workers[index];
  signalProcess(w.pidfd, w.pid, SIGKILL);
  workerGone(index, outcome);
}

// Waits for the starter's answer to a start order, at most until its deadline; 1 with the
// answer, 0 when the starter is gone or stopped, -1 when it could make no worker.
int starterAnswer(const Starter& s, StartReport* report, int* pidfd) {
  const uint64_t deadline = monotonicMs() + kStarterAnswerMs;
  uint64_t stoppedSince = 0;
  for (;;) {
    pollfd look = {s.control, POLLIN, 0};
    if (poll(&look, 1, 20) > 0) {
      int extra = -1;
      const int got = receiveRecord(s.control, report, sizeof *report, pidfd, &extra, false);
      if (extra >= 0) close(extra);
      if (got == 1 && report->magic == CONTAINED_MAGIC) return report->pid > 0 ? 1 : -1;
      if (*pidfd >= 0) close(*pidfd);
      *pidfd = -1;
      // Its answer came without its descriptor: this program has no descriptor free.
      if (got == -3) return -1;
      if (got != -1) return 0;
    }
    const uint64_t now = monotonicMs();
    if (now >= deadline) return 0;
    if (!starterStopped(s)) stoppedSince = 0;
    else if (stoppedSince == 0) stoppedSince = now;
    else if (now - stoppedSince >= (uint64_t)kStarterStoppedMs) return 0;
  }
}

// A new worker from the starter in use (or the spare, when that one is stopped or gone).
bool startWorker(bool survey) {
  while (!broken) {
    Starter& s = starters[inUse];
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The program never waits on a worker or the starter but in poll, with a deadline.
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    StartOrder order = {CONTAINED_MAGIC, 0};
    const bool sent = sendRecord(s.control, &order, sizeof order, pair[1], -1);
    close(pair[1]);
    StartReport report;
    int pidfd = -1;
    const int got = sent ? starterAnswer(s, &report, &pidfd) : 0;
    if (got == 1) {
      Worker w;
      w.pid = report.pid;
      w.pidfd = pidfd;
      w.channel = pair[0];
      w.survey = survey;
      w.starter = inUse;
      workers.push_back(w);
      return true;
    }
    close(pair[0]);
    if (got < 0) return false;  // no process or descriptor to be had now; the starter is fine
    starterLost(inUse);
  }
  return false;
}

bool readReports(size_t index);

// The worker's first order is now `sequence`: its deadline runs on the program's clock until
// the worker reports that it began.
void startClock(Worker* w, uint64_t sequence) {
  auto found = entries.find(sequence);
  const ContainedTaskEntry* task = found == entries.end() ? nullptr : containedTaskAt((uint32_t)found->second.task);
  w->deadlineMs = monotonicMs() + (task ? task->limits.milliseconds : 0);
}

struct RequestBytes {
  const std::string* text;
};

void copyRequest(void* context, char* to) {
  const std::string* text = static_cast<const RequestBytes*>(context)->text;
  memcpy(to, text->data(), text->size());
}

// Sends the entry to the worker; false when the worker is gone (it is taken away then).
bool sendOrder(size_t index, uint64_t sequence) {
  Entry& entry = entries[sequence];
  const ContainedTaskEntry* task = containedTaskAt((uint32_t)entry.task);
  WorkOrder order;
  memset(&order, 0, sizeof order);
  order.magic = CONTAINED_MAGIC;
  order.task = (uint32_t)entry.task;
  order.sequence = sequence;
  order.requestBytes = entry.request.size();
  order.hasFile = entry.file.fd >= 0;
  order.fileBytes = entry.file.size;
  order.survey = entry.survey;
  order.milliseconds = task->limits.milliseconds;
  order.memoryBytes = task->limits.memoryBytes * CONTAINED_MEMORY_FACTOR;
  if (entry.directory.size() >= sizeof order.directory) {
    finish(sequence, CONTAINED_NOT_STARTED);
    return true;
  }
  memcpy(order.directory, entry.directory.data(), entry.directory.size());
  RequestBytes request = {&entry.request};
  const int requestFd = sealedMemoryOf(entry.request.size(), copyRequest, &request);
  if (requestFd < 0) {
    finish(sequence, CONTAINED_NOT_STARTED);
    return true;
  }
  Worker& w = workers[index];
  const bool sent = sendRecord(w.channel, &order, sizeof order, requestFd, entry.file.fd);
  close(requestFd);
  entry.state = ENTRY_SENT;
  if (w.orders.empty()) startClock(&w, sequence);
  w.orders.push_back(sequence);
  // Gone: what it reported before it went (an answer, or its memory limit) is read first.
  if (!sent && readReports(index)) killWorker(index, CONTAINED_CRASHED);
  return sent;
}

// Hands queued jobs to workers: to an idle one first, then to a new one while more may be made,
// else to one that holds fewer orders than it may.
void dispatch() {
  while (!queue.empty()) {
    const uint64_t sequence = queue.front();
    auto found = entries.find(sequence);
    if (found == entries.end() || found->second.state != ENTRY_QUEUED) {
      queue.pop_front();
      continue;
    }
    int chosen = -1;
    int decoders = 0;
    for (size_t i = 0; i < workers.size(); ++i) {
      if (workers[i].survey) continue;
      ++decoders;
      if (workers[i].orders.empty()) {
        chosen = (int)i;
        break;
      }
    }
    if (chosen < 0 && decoders < allowedWorkers) {
      const size_t before = workers.size();
      const bool started = startWorker(false);
      // A starter lost meanwhile took its workers with it and put their jobs back at the head of
      // the queue, before this one: look at the queue again.
      if (workers.size() != before + (started ? 1 : 0) || queue.front() != sequence) continue;
      if (started) {
        chosen = (int)workers.size() - 1;
      } else if (decoders == 0) {
        // No worker, and none can be made now (no descriptors, no process): waiting would never
        // end.
        queue.pop_front();
        finish(sequence, CONTAINED_NOT_STARTED);
        continue;
      }
    }
    for (size_t i = 0; chosen < 0 && i < workers.size(); ++i)
      if (!workers[i].survey && workers[i].orders.size() < kDepth) chosen = (int)i;
    if (chosen < 0) return;
    queue.pop_front();
    sendOrder((size_t)chosen, sequence);
  }
}

// The bytes held for jobs handed over ahead and not taken yet: their files (a file shared by
// several jobs counts once) and their answers.
uint64_t heldAhead() {
  uint64_t bytes = 0;
  std::vector<const FileIdentity*> counted;
  for (const auto& e : entries) {
    const Entry& entry = e.second;
    if (!entry.ahead) continue;
    bytes += entry.answer.reply.size() + entry.answer.dataBytes + entry.answer.printedOut.size() +
             entry.answer.printedErr.size();
    if (entry.file.fd < 0) continue;
    bool seen = false;
    for (const FileIdentity* identity : counted) seen = seen || sameFileIdentity(identity, &entry.file.identity);
    if (!seen) {
      counted.push_back(&entry.file.identity);
      bytes += entry.file.size;
    }
  }
  return bytes;
}

// Whether a survey's next note may be taken now: not while what is ahead is at its bounds.
bool surveyMayGoOn() { return aheadCount < kAheadMax && heldAhead() < kAheadBytesMax; }

// Whether the survey has made the program do all it may.
bool surveySpent() { return surveyNotes >= kSurveyNotesMax || surveyBytes >= kSurveyBytesMax; }

// Parses a note from the survey running `surveyTask` and hands its job over ahead of need. The
// survey runs on a user's scenes, so a note may hold anything: its job may read no more than
// the largest file any job reads, and may not be a survey.
void takeNote(int fd, uint64_t size, int surveyTask) {
  ++surveyNotes;
  if (fd < 0 || !isSealedMemory(fd, size) || size == 0 || size > (64u << 20)) return;
  surveyBytes += size;
  void* mapping = mmap(nullptr, (size_t)size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapping == MAP_FAILED) return;
  const char* at = static_cast<const char*>(mapping);
  const char* end = at + size;
  if (!surveyNoteHashes.insert(std::hash<std::string_view>()(std::string_view(at, (size_t)size))).second) {
    munmap(mapping, (size_t)size);
    return;
  }
  auto word = [&](uint64_t* value) {
    if ((size_t)(end - at) < sizeof *value) return false;
    memcpy(value, at, sizeof *value);
    at += sizeof *value;
    return true;
  };
  auto text = [&](std::string* value) {
    uint64_t length;
    if (!word(&length) || length > (uint64_t)(end - at)) return false;
    value->assign(at, (size_t)length);
    at += length;
    return true;
  };
  uint64_t task, fileMax;
  std::string directory, path, request;
  if (word(&task) && word(&fileMax) && text(&directory) && text(&path) && text(&request) && at == end &&
      task < containedTaskCount() && (int)task != surveyTask && path.find('\0') == std::string::npos) {
    ContainedJob job;
    job.task = (int)task;
    job.request = std::move(request);
    job.filePath = path.empty() ? nullptr : path.c_str();
    job.fileMaxBytes = std::min(fileMax, kNoteFileMax);
    job.directory = directory;
    const uint64_t before = fileBytesRead;
    prefetchJob(&job);
    surveyBytes += fileBytesRead - before;
  }
  munmap(mapping, (size_t)size);
}

// The length of the UTF-8 character at `at` (of at most `size` bytes), 0 when there is none
// or it is a control character (U+0080 to U+009F).
size_t characterLength(const unsigned char* at, size_t size) {
  const unsigned char lead = at[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, low = lead == 0xc2 ? 0xa0 : 0x80;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
  if (length == 0 || length > size || at[1] < low || at[1] > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (at[i] < 0x80 || at[i] > 0xbf) return 0;
  return length;
}

// What a task printed, as text that a terminal shows as text: line ends, tabs and UTF-8 as
// they are, NULs dropped (and the carriage return of a line end), any other control byte or
// byte that is not UTF-8 shown as "\xNN"; at most kPrintedMax bytes of it, and a line saying
// so when more was printed.
std::string printableText(const char* from, uint64_t size) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(from);
  const size_t scanned = (size_t)std::min<uint64_t>(size, 4 * kPrintedMax);
  std::string text;
  size_t i = 0;
  while (i < scanned && text.size() < kPrintedMax) {
    const unsigned char c = at[i];
    const size_t length = c >= 0x80 ? characterLength(at + i, scanned - i) : 0;
    if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) {
      text.push_back((char)c);
    } else if (length > 0) {
      text.append(from + i, length);
      i += length;
      continue;
    } else if (c != 0 && !(c == '\r' && i + 1 < scanned && at[i + 1] == '\n')) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
    ++i;
  }
  if (i < size) {
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    text += "(the rest of what the decoder printed is left out)\n";
  }
  return text;
}

// Takes the reply of an answer from its shared memory: false when it is not as announced.
bool takeAnswer(Entry* entry, const WorkReport& report, int replyFd, int dataFd) {
  // A worker taken over by a hostile file may announce anything: the three parts must add up,
  // without overflow, to the size of the memory actually handed over.
  uint64_t total;
  if (__builtin_add_overflow(report.replyBytes, report.outBytes, &total) ||
      __builtin_add_overflow(total, report.errBytes, &total) || !isSealedMemory(replyFd, total))
    return false;
  if (dataFd >= 0 && !isSealedMemory(dataFd, report.dataBytes)) return false;
  if (total > 0) {
    void* mapping = mmap(nullptr, (size_t)total, PROT_READ, MAP_PRIVATE, replyFd, 0);
    if (mapping == MAP_FAILED) return false;
    const char* at = static_cast<const char*>(mapping);
    entry->answer.reply.assign(at, (size_t)report.replyBytes);
    entry->answer.printedOut = printableText(at + report.replyBytes, report.outBytes);
    entry->answer.printedErr = printableText(at + report.replyBytes + report.outBytes, report.errBytes);
    munmap(mapping, (size_t)total);
  }
  return true;
}

// Reads what a worker reported; false when it was taken away.
bool readReports(size_t index) {
  int notesNow = 0;
  for (;;) {
    Worker& w = workers[index];
    WorkReport report;
    int first, second;
    const int got = receiveRecord(w.channel, &report, sizeof report, &first, &second, false);
    if (got == -1) return true;
    if (got == 0) {
      workerGone(index, CONTAINED_CRASHED);
      return false;
    }
    if (got == -3) {
      // What it sent could not be received: the program has no descriptor free. Not the file's
      // fault.
      killWorker(index, CONTAINED_NOT_STARTED);
      return false;
    }
    const bool ours = got == 1 && report.magic == CONTAINED_MAGIC && !w.orders.empty() &&
                      report.sequence == w.orders.front() && entries.count(report.sequence);
    // Only answers and notes come with memory; memory sent with any other report is closed.
    if (got == 1 && report.kind != REPORT_ANSWER && report.kind != REPORT_NOTE) {
      if (first >= 0) close(first);
      if (second >= 0) close(second);
      first = second = -1;
    }
    if (ours && report.kind == REPORT_NOTE && w.survey) {
      takeNote(first, report.replyBytes, entries[report.sequence].task);
      if (first >= 0) close(first);
      if (second >= 0) close(second);
      if (surveySpent()) {
        killWorker(index, CONTAINED_CRASHED);
        return false;
      }
      if (!surveyMayGoOn() || ++notesNow >= kNotesAtATime) return true;
      continue;
    }
    if (ours && report.kind == REPORT_STARTED && !w.started) {
      const ContainedTaskEntry* task = containedTaskAt((uint32_t)entries[report.sequence].task);
      w.started = w.everStarted = true;
      // What the worker says it held may be false: its growth is measured from no more than what
      // the program sees it hold.
      uint64_t size, resident;
      w.baseResident = report.residentBytes;
      if (processMemory(w.pid, &size, &resident)) w.baseResident = std::min(w.baseResident, resident);
      w.deadlineMs = std::min(report.startedMs, monotonicMs()) + task->limits.milliseconds;
      w.memoryLimit = task->limits.memoryBytes * CONTAINED_MEMORY_FACTOR;
      continue;
    }
    if (ours && w.started && (report.kind == REPORT_OUT_OF_MEMORY || report.kind == REPORT_OUT_OF_TIME)) {
      killWorker(index, report.kind == REPORT_OUT_OF_MEMORY ? CONTAINED_OUT_OF_MEMORY : CONTAINED_TIMED_OUT);
      return false;
    }
    if (ours && w.started && report.kind == REPORT_ANSWER) {
      const uint64_t sequence = report.sequence;
      Entry& entry = entries[sequence];
      const ContainedTaskEntry* task = containedTaskAt((uint32_t)entry.task);
      if (report.replyBytes > task->limits.replyBytes) {
        if (first >= 0) close(first);
        if (second >= 0) close(second);
        killWorker(index, CONTAINED_REPLY_TOO_LARGE);
        return false;
      }
      const bool whole = takeAnswer(&entry, report, first, second);
      if (first >= 0) close(first);
      if (whole && second >= 0) {
        entry.answer.dataFd = second;
        entry.answer.dataBytes = report.dataBytes;
      } else if (second >= 0) {
        close(second);
      }
      if (!whole) {
        killWorker(index, CONTAINED_CRASHED);
        return false;
      }
      w.orders.pop_front();
      w.started = false;
      if (!w.orders.empty()) startClock(&w, w.orders.front());
      finish(sequence, CONTAINED_DONE);
      // Beyond what may be held ahead: dropped, and run again when it is asked for.
      auto answered = entries.find(sequence);
      if (answered != entries.end() && answered->second.ahead && heldAhead() > kAheadBytesMax) {
        ++aheadCounts.dropped;
        eraseEntry(sequence);
      }
      if (w.survey) {
        killWorker(index, CONTAINED_DONE);  // its job is done; what it loaded goes with the worker
        return false;
      }
      continue;
    }
    // Anything else is not what a worker says.
    if (first >= 0) close(first);
    if (second >= 0) close(second);
    killWorker(index, CONTAINED_CRASHED);
    return false;
  }
}

// Kills workers past their job's time or memory.
void watchLimits() {
  const uint64_t now = monotonicMs();
  for (size_t i = workers.size(); i > 0; --i) {
    if (i - 1 >= workers.size()) continue;  // taken away with their starter
    const Worker& w = workers[i - 1];
    if (w.orders.empty()) continue;
    uint64_t size, resident;
    if (now >= w.deadlineMs) killWorker(i - 1, CONTAINED_TIMED_OUT);
    else if (w.started && processMemory(w.pid, &size, &resident) && resident > w.baseResident + w.memoryLimit)
      killWorker(i - 1, CONTAINED_OUT_OF_MEMORY);
  }
}

// Hands jobs out, waits at most `waitMs` for reports and takes them, and watches the limits.
void step(int waitMs) {
  dispatch();
  std::vector<pollfd> watched;
  uint64_t now = monotonicMs();
  for (const Worker& w : workers) {
    const bool listen = !w.survey || surveyMayGoOn();
    watched.push_back({w.channel, (short)(listen ? POLLIN : 0), 0});
    if (w.started) waitMs = std::min(waitMs, kWatchIntervalMs);
    if (!w.orders.empty()) {
      if (w.deadlineMs > now) waitMs = std::min<uint64_t>((uint64_t)waitMs, w.deadlineMs - now);
      else waitMs = 0;
    }
  }
  if (poll(watched.data(), watched.size(), waitMs) > 0) {
    // From the last, so that removing a worker leaves the earlier indexes unchanged.
    for (size_t i = watched.size(); i > 0; --i) {
      if (!watched[i - 1].revents || i - 1 >= workers.size() || workers[i - 1].channel != watched[i - 1].fd) continue;
      const bool listen = watched[i - 1].events != 0;
      if (listen) readReports(i - 1);
      else if (watched[i - 1].revents & (POLLHUP | POLLERR)) workerGone(i - 1, CONTAINED_CRASHED);
    }
  }
  watchLimits();
}

// The bytes of the file at `path` when another job already holds this very version of it (the
// same identity): shared, not read again. PLAIN_FILE_UNREADABLE when none does.
PlainFileRead sharedFileBytes(const char* path, uint64_t maxBytes, FileBytes* bytes) {
  *bytes = noFileBytes();
  FileIdentity identity;
  if (!fileIdentityAt(path, &identity)) return PLAIN_FILE_UNREADABLE;
  for (const auto& e : entries) {
    const FileBytes& held = e.second.file;
    if (held.fd < 0 || !sameFileIdentity(&held.identity, &identity)) continue;
    if (held.size > maxBytes) return PLAIN_FILE_TOO_LARGE;
    *bytes = held;
    bytes->fd = fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
    return bytes->fd >= 0 ? PLAIN_FILE_READ : PLAIN_FILE_UNREADABLE;
  }
  return PLAIN_FILE_UNREADABLE;
}

// An entry for `job`, its file read (and screened) now; 0 when there is nothing to hand over,
// with the reason in `answer`.
uint64_t newEntry(const ContainedJob* job, const std::string& directory, ContainedAnswer* answer) {
  const ContainedTaskEntry* task = containedTaskAt((uint32_t)job->task);
  Entry entry;
  entry.task = job->task;
  entry.directory = directory;
  entry.request = job->request;
  if (job->ownBytes && job->ownBytes->fd >= 0) {
    entry.file = *job->ownBytes;
    entry.file.fd = fcntl(job->ownBytes->fd, F_DUPFD_CLOEXEC, 0);
  } else if (job->filePath) {
    const std::string path = filePathIn(directory, job->filePath);
    answer->fileRead = sharedFileBytes(path.c_str(), job->fileMaxBytes, &entry.file);
    if (answer->fileRead == PLAIN_FILE_UNREADABLE) {
      answer->fileRead = readFileBytes(path.c_str(), job->fileMaxBytes, &entry.file);
      if (answer->fileRead == PLAIN_FILE_READ) fileBytesRead += entry.file.size;
    }
    if (answer->fileRead != PLAIN_FILE_READ) return 0;
    entry.key = keyOf(job->task, directory, job->filePath, &entry.file.identity, job->fileMaxBytes, job->request);
  } else {
    entry.key = keyOf(job->task, directory, nullptr, nullptr, 0, job->request);
  }
  const uint64_t sequence = nextSequence++;
  if (task->screen) {
    char* file = mapFileBytes(&entry.file);
    const bool takes = task->screen(entry.request.data(), entry.request.size(), file, file ? (size_t)entry.file.size : 0);
    unmapFileBytes(file, entry.file.size);
    if (!takes) entry.state = ENTRY_ANSWERED, entry.answer.outcome = CONTAINED_REFUSED;
  }
  if (!entry.key.empty()) byKey[entry.key] = sequence;
  const bool queued = entry.state == ENTRY_QUEUED;
  entries[sequence] = std::move(entry);
  if (queued) queue.push_back(sequence);
  return sequence;
}

// The key of `job` for its file as it is on disk now; with `failure`, its failure key.
std::string keyNow(const ContainedJob* job, const std::string& directory, bool failure) {
  if (job->ownBytes) return std::string();
  FileIdentity identity;
  if (job->filePath && !fileIdentityAt(filePathIn(directory, job->filePath).c_str(), &identity)) return std::string();
  const std::string& request = failure && !job->failureKey.empty() ? job->failureKey : job->request;
  return keyOf(job->task, directory, job->filePath, job->filePath ? &identity : nullptr, job->fileMaxBytes, request);
}

void copyRemembered(const ContainedAnswer& from, ContainedAnswer* to) {
  to->outcome = from.outcome;
  to->reply = from.reply;
  to->fileRead = from.fileRead;
  to->printedOut = from.printedOut;
  to->printedErr = from.printedErr;
}

void prefetchJob(const ContainedJob* job) {
  if (job->task < 0 || !containedTaskAt((uint32_t)job->task) || job->ownBytes) return;
  const std::string directory = job->directory.empty() ? currentDirectoryText() : job->directory;
  const std::string key = keyNow(job, directory, false);
  if (key.empty() || remembered.count(keyNow(job, directory, true)) || byKey.count(key) || taken.count(hashOf(key)))
    return;
  ContainedAnswer ignored;
  const uint64_t sequence = newEntry(job, directory, &ignored);
  if (sequence == 0) return;
  entries[sequence].ahead = true;
  ++aheadCount;
}

}  // namespace

ContainedJob containedFileJob(int task, const void* header, size_t headerSize, const char* path, uint64_t maxBytes) {
  ContainedJob job;
  job.task = task;
  job.request.assign(static_cast<const char*>(header), headerSize);
  job.request += path;
  job.filePath = path;
  job.fileMaxBytes = maxBytes;
  return job;
}

namespace {

// Forks a starter; its warm-up at once, or (`warmLater`, the spare) before its first worker.
Starter forkStarter(bool warmLater) {
  Starter s;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return s;
  const pid_t program = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    runContainedStarter(pair[1], program, warmLater);
  }
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return s;
  }
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  s.pid = pid;
  s.control = pair[0];
  return s;
}

}  // namespace

void startContainedService() {
  if (serviceStarted || insideContainedWorker()) return;
  serviceStarted = true;
  // What the program has not written yet must not be written again by the starters.
  fflush(stdout);
  fflush(stderr);
  starters[0] = forkStarter(false);
  // Where descriptors are so few that the program needs each, it has no spare.
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= (rlim_t)kDescriptorsKept * 2)
    starters[1] = forkStarter(true);
  inUse = starters[0].control >= 0 ? 0 : 1;
  broken = starters[inUse].control < 0;
  if (!broken) guardProgramFromWorkers();
  allowedWorkers = workersAllowed();
}

void runContainedJob(const ContainedJob* job, ContainedAnswer* answer) {
  releaseContainedAnswer(answer);
  *answer = ContainedAnswer();
  if (insideContainedWorker()) {
    noteContainedJob(job);
    return;
  }
  if (job->task < 0 || !containedTaskAt((uint32_t)job->task)) return;
  startContainedService();
  const std::string directory = job->directory.empty() ? currentDirectoryText() : job->directory;
  const std::string key = keyNow(job, directory, false);
  auto memory = key.empty() ? remembered.end() : remembered.find(keyNow(job, directory, true));
  if (memory != remembered.end()) {
    copyRemembered(memory->second, answer);
    writeOut(answer->printedOut, answer->printedErr);
    return;
  }
  auto known = key.empty() ? byKey.end() : byKey.find(key);
  uint64_t sequence = known != byKey.end() ? known->second : newEntry(job, directory, answer);
  if (sequence == 0) return;
  if (entries[sequence].ahead) {
    // Waited for now: it no longer counts as held ahead (nor can it be dropped for that).
    ++aheadCounts.taken;
    entries[sequence].ahead = false;
    --aheadCount;
  }
  // Waited for now: it goes before every job handed over for later.
  auto queued = std::find(queue.begin(), queue.end(), sequence);
  if (queued != queue.end()) {
    queue.erase(queued);
    queue.push_front(sequence);
  }
  while (entries[sequence].state != ENTRY_ANSWERED) {
    if (broken && workers.empty()) {
      finish(sequence, CONTAINED_NOT_STARTED);
      break;
    }
    step(50);
  }
  Entry& entry = entries[sequence];
  *answer = entry.answer;
  answer->file = entry.file;
  entry.answer = ContainedAnswer();
  entry.file = noFileBytes();
  if (!entry.key.empty()) taken.insert(hashOf(entry.key));
  eraseEntry(sequence);
  writeOut(answer->printedOut, answer->printedErr);
}

void prefetchContainedJob(const ContainedJob* job) {
  if (insideContainedWorker()) {
    noteContainedJob(job);
    return;
  }
  startContainedService();
  prefetchJob(job);
}

void rememberContainedAnswer(const ContainedJob* job, const ContainedAnswer* answer) {
  // A job not started says nothing about the file: a later try may find a worker, or the file
  // readable.
  if (insideContainedWorker() || job->ownBytes || answer->outcome == CONTAINED_NOT_STARTED) return;
  const std::string directory = job->directory.empty() ? currentDirectoryText() : job->directory;
  std::string key;
  const std::string& failureKey = job->failureKey.empty() ? job->request : job->failureKey;
  if (answer->file.fd >= 0)
    key = keyOf(job->task, directory, job->filePath, &answer->file.identity, job->fileMaxBytes, failureKey);
  else key = keyNow(job, directory, true);
  if (key.empty()) return;
  if (remembered.size() >= kRememberedMax) remembered.clear();
  ContainedAnswer kept;
  copyRemembered(*answer, &kept);
  remembered[key] = kept;
}

void releaseContainedAnswer(ContainedAnswer* answer) {
  if (answer->dataFd >= 0) close(answer->dataFd);
  answer->dataFd = -1;
  answer->dataBytes = 0;
  releaseFileBytes(&answer->file);
}

bool startContainedSurvey(const ContainedJob* job) {
  if (insideContainedWorker() || job->task < 0 || !containedTaskAt((uint32_t)job->task)) return false;
  endContainedSurvey();
  startContainedService();
  if (allowedWorkers < 2 || !startWorker(true)) return false;
  Entry entry;
  entry.task = job->task;
  entry.directory = job->directory.empty() ? currentDirectoryText() : job->directory;
  entry.request = job->request;
  entry.survey = true;
  entry.state = ENTRY_QUEUED;
  const uint64_t sequence = nextSequence++;
  entries[sequence] = std::move(entry);
  sendOrder(workers.size() - 1, sequence);
  return true;
}

void endContainedSurvey() {
  for (size_t i = workers.size(); i > 0; --i)
    if (i - 1 < workers.size() && workers[i - 1].survey) killWorker(i - 1, CONTAINED_CRASHED);
  std::vector<uint64_t> ahead;
  for (auto& e : entries)
    if (e.second.ahead) ahead.push_back(e.first);
  for (uint64_t sequence : ahead) {
    Entry& entry = entries[sequence];
    ++aheadCounts.dropped;
    if (entry.state == ENTRY_SENT) {
      // On its way: dropped when it arrives, or with its worker below.
      entry.dropped = true;
      entry.ahead = false;
      --aheadCount;
      if (!entry.key.empty()) byKey.erase(entry.key);
      entry.key.clear();
      releaseFileBytes(&entry.file);
    } else {
      eraseEntry(sequence);
    }
  }
  // A worker busy with jobs nobody will take is ended, and what it holds and answered is freed
  // now rather than while the demo plays.
  for (size_t i = workers.size(); i > 0; --i) {
    if (i - 1 >= workers.size()) continue;
    bool needed = false;
    for (uint64_t sequence : workers[i - 1].orders) {
      auto found = entries.find(sequence);
      needed = needed || (found != entries.end() && !found->second.dropped);
    }
    if (!workers[i - 1].orders.empty() && !needed) killWorker(i - 1, CONTAINED_CRASHED);
  }
  taken.clear();
  surveyNotes = surveyBytes = 0;
  surveyNoteHashes.clear();
}

bool containedServiceGone() { return broken; }

const char* containedOutcomeText(ContainedOutcome outcome) {
  switch (outcome) {
    case CONTAINED_DONE: return "finished";
    case CONTAINED_CRASHED: return "crashed";
    case CONTAINED_TIMED_OUT: return "ran out of time";
    case CONTAINED_OUT_OF_MEMORY: return "ran out of memory";
    case CONTAINED_REPLY_TOO_LARGE: return "answered with more than it may";
    case CONTAINED_NOT_STARTED: return "could not be run by the decoding service";
    case CONTAINED_REFUSED: return "was not given the file";
  }
  return "failed";
}

ContainedAheadCounts containedAheadCounts() {
  ContainedAheadCounts counts = aheadCounts;
  counts.waiting = aheadCount;
  return counts;
}

int containedProcesses(int* pids, int size) {
  int count = 0;
  if (!broken && count < size) pids[count++] = starters[inUse].pid;
  for (const Worker& w : workers)
    if (count < size) pids[count++] = w.pid;
  return count;
}

void resetContainedService() {
  if (insideContainedWorker()) return;
  while (!workers.empty()) killWorker(workers.size() - 1, CONTAINED_CRASHED);
  std::vector<uint64_t> all;
  for (auto& e : entries) all.push_back(e.first);
  for (uint64_t sequence : all) eraseEntry(sequence);
  queue.clear();
  remembered.clear();
  taken.clear();
  aheadCount = 0;
  aheadCounts = ContainedAheadCounts();
  surveyNotes = surveyBytes = 0;
  surveyNoteHashes.clear();
}
