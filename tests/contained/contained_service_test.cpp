// Jobs run by the contained service's workers: what a crash, a hang, a runaway allocation or an
// oversized answer becomes, that answers come back whole, that workers are reused, run side by
// side and are replaced, that a user's file is read once and handed over as it was read, that
// remembered failures need no worker, that jobs handed over ahead (by the program or by a
// survey) are taken later, and that what tasks print comes out in the program's order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "contained/contained_protocol.h"
#include "contained/contained_service.h"
#include "contained/contained_sound.h"
#include "contained/worker_confinement.h"
#include "platform/audio_track.h"
#include "support/test_paths.h"
#include "wav_writer.h"

namespace {

// Tasks here stand for workers a hostile file took over, which fork and write marker files: a
// confined worker may do neither (the confinement's own tests run the program).
const bool unconfined = (leaveContainedWorkersUnconfined(), true);

const ContainmentLimits kLimits = {3000, 64u << 20, 1u << 20};
const ContainmentLimits kShortLimits = {300, 64u << 20, 1u << 20};

int programValue = 1;

void answer(const ContainedInput*, ContainedOutput* output) {
  programValue = 2;  // the worker's own copy
  output->reply.assign("the answer\0with a zero byte", 27);
}
void answerNothing(const ContainedInput*, ContainedOutput*) {}
// The worker's process id, and the request after it.
void answerPid(const ContainedInput* input, ContainedOutput* output) {
  output->reply = std::to_string(getpid()) + " " + std::string(input->request, input->requestSize);
}
void crash(const ContainedInput*, ContainedOutput*) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}
void abortNow(const ContainedInput*, ContainedOutput*) { abort(); }
void throwSomething(const ContainedInput*, ContainedOutput*) { throw 42; }
void leaveWithoutAnswer(const ContainedInput*, ContainedOutput* output) {
  output->reply.assign("never sent");
  _exit(0);
}
void spin(const ContainedInput*, ContainedOutput*) {
  for (volatile unsigned long i = 0;; ++i) {
  }
}
void sleepForever(const ContainedInput*, ContainedOutput*) {
  for (;;) pause();
}
// Small blocks, each used, as a compiler's pools grow.
void allocateWithoutEnd(const ContainedInput*, ContainedOutput*) {
  std::vector<char*> blocks;
  for (;;) {
    char* block = new char[1 << 20];
    memset(block, 1, 1 << 20);
    blocks.push_back(block);
  }
}
void allocateOneHugeBlock(const ContainedInput*, ContainedOutput* output) {
  char* block = new char[(size_t)8 << 30];
  block[0] = 1;
  output->reply.assign(block, 1);
}
void answerTooMuch(const ContainedInput*, ContainedOutput* output) { output->reply.assign((2u << 20), 'x'); }
// Memory reserved by the program before the service started and only used in the worker:
// the address space does not grow, only what is resident (as with a sanitizer's allocator,
// which reserves up front). Reserved at the program's start, before any test starts the
// service, so that every worker has it.
char* reserveGibibyte() {
  void* memory = mmap(nullptr, (size_t)1 << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}
char* const reserved = reserveGibibyte();
void fillReservedMemory(const ContainedInput*, ContainedOutput*) { memset(reserved, 1, (size_t)1 << 30); }
// Sleeps for the milliseconds its request names.
void sleepAWhile(const ContainedInput* input, ContainedOutput* output) {
  usleep(1000 * atoi(std::string(input->request, input->requestSize).c_str()));
  output->reply = "slept";
}
void printSomething(const ContainedInput* input, ContainedOutput* output) {
  printf("%.*s ", (int)input->requestSize, input->request);
  fprintf(stderr, "to stderr ");
  output->reply = "printed";
}
// Prints what its request names: control and escape sequences, UTF-8, or a flood of NULs.
void printHostile(const ContainedInput* input, ContainedOutput* output) {
  const std::string what(input->request, input->requestSize);
  if (what == "escapes") {
    const char text[] = "\x1b]0;title\x07\x1b[2J\x1b[31mred\x1b[0m\0\0 caf\xc3\xa9 \xe2\x9c\x93 \xc2\x9b"
                        "\xff\xc3\r\n\ttab\x7f\x08\n";
    fwrite(text, 1, sizeof text - 1, stdout);
  } else {
    const std::string zeros(1 << 20, '\0');
    fwrite(zeros.data(), 1, zeros.size(), stderr);
  }
  output->reply = "printed";
}
// The file's bytes as the task was given them.
void answerFile(const ContainedInput* input, ContainedOutput* output) {
  output->reply.assign(input->file ? input->file : "", input->fileSize);
}
// Adds a line to the file its request names, as a trace of each run.
void mark(const ContainedInput* input, ContainedOutput* output) {
  std::ofstream(std::string(input->request, input->requestSize), std::ios::app) << "run\n";
  output->reply = "marked";
}
void markAndCrash(const ContainedInput* input, ContainedOutput* output) {
  mark(input, output);
  crash(input, output);
}
const int markTask = registerContainedTask(mark, kLimits);
const int markAndCrashTask = registerContainedTask(markAndCrash, kLimits);
// A survey: the three marking jobs, as the program will ask for them, on the markers whose
// path its request begins (the worker has the program as it was when the service started).
void surveyMarks(const ContainedInput* input, ContainedOutput*) {
  const std::string markerPath(input->request, input->requestSize);
  for (int i = 0; i < 3; ++i) {
    ContainedJob job;
    job.task = markTask;
    job.request = markerPath + std::to_string(i);
    ContainedAnswer ignored;
    runContainedJob(&job, &ignored);
  }
}

// A worker whose task a hostile file took over, speaking the worker's side itself: a copy of it
// answers the order it runs (and leaves), and then it does with the worker's next order what
// its request names.
int workerChannel() {
  for (int fd = 0; fd < 1024; ++fd) {
    int type;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET) return fd;
  }
  return -1;
}
void forge(int channel, uint32_t kind, uint64_t sequence, WorkReport report, int first = -1, int second = -1) {
  report.magic = CONTAINED_MAGIC;
  report.kind = kind;
  report.sequence = sequence;
  sendRecord(channel, &report, sizeof report, first, second);
}
void copyText(void* context, char* to) {
  const std::string* text = static_cast<const std::string*>(context);
  memcpy(to, text->data(), text->size());
}
int sealedText(std::string text) { return sealedMemoryOf(text.size(), copyText, &text); }
// Sealed memory of `size` bytes that takes no room (all zeros).
int sealedZeros(uint64_t size) {
  const int fd = newSealableMemory();
  if (fd < 0 || ftruncate(fd, (off_t)size) != 0 || !sealMemory(fd)) _exit(1);
  return fd;
}
void takenOver(const ContainedInput* input, ContainedOutput* output) {
  const std::string act(input->request, input->requestSize);
  const pid_t copy = fork();
  if (copy < 0) _exit(1);
  if (copy == 0) {
    output->reply = "taken over";
    output->leave = true;
    return;
  }
  waitpid(copy, nullptr, 0);
  if (act == "never begin the next order")
    for (;;) pause();
  const int channel = workerChannel();
  WorkOrder order;
  int requestFd, fileFd;
  if (receiveRecord(channel, &order, sizeof order, &requestFd, &fileFd, true) != 1) _exit(1);
  const uint64_t next = order.sequence;
  WorkReport started{};
  started.startedMs = monotonicMs();
  if (act == "begin the next order claiming 1 TiB, and grow") started.residentBytes = 1ull << 40;
  // Descriptors beside reports that carry none.
  const bool attach = act.rfind("with descriptors", 0) == 0;
  const int forged = memfd_create("forged", MFD_CLOEXEC);
  forge(channel, REPORT_STARTED, next, started, attach ? forged : -1, attach ? forged : -1);
  if (attach) {
    const bool memory = act == "with descriptors, run out of memory";
    forge(channel, memory ? REPORT_OUT_OF_MEMORY : REPORT_OUT_OF_TIME, next, WorkReport{}, forged, forged);
  }
  if (act == "begin the next order claiming 1 TiB, and grow") {
    rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &unlimited);
    for (int block = 0; block < 512; ++block) {
      void* memory = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) break;
      memset(memory, 1, 1 << 20);
      usleep(1000);
    }
  }
  if (act.rfind("answer with sizes that wrap", 0) == 0) {
    // 8 bytes of reply, and output and error whose sizes add up, wrapping, to 8 more.
    WorkReport answer{};
    answer.replyBytes = 8;
    const bool outputWraps = act == "answer with sizes that wrap, output first";
    answer.outBytes = outputWraps ? ~0ull - 7 : 16;
    answer.errBytes = outputWraps ? 16 : ~0ull - 7;
    forge(channel, REPORT_ANSWER, next, answer, sealedText(std::string(16, 'r')));
  }
  if (act == "answer with a sound of 3 GiB") {
    WorkReport answer{};
    const uint32_t decoded = 1;
    answer.replyBytes = sizeof decoded;
    answer.dataBytes = 44 + (3ull << 30);  // a WAV header's room, and whole frames
    forge(channel, REPORT_ANSWER, next, answer, sealedText(std::string((const char*)&decoded, sizeof decoded)),
          sealedZeros(answer.dataBytes));
    _exit(0);  // the file's next job is another worker's
  }
  for (;;) pause();
}

const int answerTask = registerContainedTask(answer, kLimits);
const int nothingTask = registerContainedTask(answerNothing, kLimits);
const int pidTask = registerContainedTask(answerPid, kLimits);
const int crashTask = registerContainedTask(crash, kLimits);
const int abortTask = registerContainedTask(abortNow, kLimits);
const int throwTask = registerContainedTask(throwSomething, kLimits);
const int leaveTask = registerContainedTask(leaveWithoutAnswer, kLimits);
const int spinTask = registerContainedTask(spin, kShortLimits);
const int sleepForeverTask = registerContainedTask(sleepForever, kShortLimits);
const int allocateTask = registerContainedTask(allocateWithoutEnd, kLimits);
const int hugeTask = registerContainedTask(allocateOneHugeBlock, kLimits);
const int tooMuchTask = registerContainedTask(answerTooMuch, kLimits);
const int fillTask = registerContainedTask(fillReservedMemory, kLimits);
const int sleepTask = registerContainedTask(sleepAWhile, kLimits);
const int printTask = registerContainedTask(printSomething, kLimits);
const int fileTask = registerContainedTask(answerFile, kLimits);
const int surveyTask = registerContainedTask(surveyMarks, kLimits);
const int takenOverTask = registerContainedTask(takenOver, kLimits);
const int shortPidTask = registerContainedTask(answerPid, kShortLimits);
const int printHostileTask = registerContainedTask(printHostile, kLimits);
// Stops the process that started the worker (as a taken-over worker unconfined could).
void stopParent(const ContainedInput*, ContainedOutput* output) {
  kill(getppid(), SIGSTOP);
  output->reply = "stopped";
}
const int stopParentTask = registerContainedTask(stopParent, kLimits);

// A survey whose scenes note odd jobs: the one its request names ("what|folder"), then a job
// marking "folder/marker", whose run shows that the program took the notes before it.
extern const int oddNotesTask;
void surveyOddNotes(const ContainedInput* input, ContainedOutput*) {
  const std::string request(input->request, input->requestSize);
  const std::string what = request.substr(0, request.find('|')), dir = request.substr(request.find('|') + 1);
  const std::string big = dir + "/big", small = dir + "/small";
  ContainedJob odd;
  odd.task = fileTask;
  if (what == "its own task") {
    odd.task = oddNotesTask;
    odd.request = request;
  } else if (what == "a file beyond any bound") {
    odd.filePath = big.c_str();
    odd.fileMaxBytes = ~0ull;
  } else if (what == "a file within a larger bound") {
    odd.filePath = small.c_str();
    odd.fileMaxBytes = 1000;
  }
  ContainedAnswer ignored;
  runContainedJob(&odd, &ignored);
  ContainedJob marking;
  marking.task = markTask;
  marking.request = dir + "/marker";
  runContainedJob(&marking, &ignored);
}

const int oddNotesTask = registerContainedTask(surveyOddNotes, kLimits);

ContainedAnswer run(int task, const std::string& request = "", const char* file = nullptr) {
  ContainedJob job;
  job.task = task;
  job.request = request;
  job.filePath = file;
  job.fileMaxBytes = 1000;
  ContainedAnswer answer;
  runContainedJob(&job, &answer);
  return answer;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int processCount() {
  int pids[64];
  return containedProcesses(pids, 64);
}

// A job the program would wait for without end fails the test instead (the alarm ends it).
struct NoEndlessWait {
  explicit NoEndlessWait(unsigned seconds) { alarm(seconds); }
  ~NoEndlessWait() { alarm(0); }
};

TEST(ContainedService, EachWayAJobEndsHasItsOutcomeAndTheNextJobIsAnswered) {
  const struct {
    const char* what;
    int task;
    ContainedOutcome expected;
  } cases[] = {
      {"crash", crashTask, CONTAINED_CRASHED},
      {"abort", abortTask, CONTAINED_CRASHED},
      {"exception", throwTask, CONTAINED_CRASHED},
      {"exit without the answer", leaveTask, CONTAINED_CRASHED},
      {"endless loop", spinTask, CONTAINED_TIMED_OUT},
      {"endless sleep", sleepForeverTask, CONTAINED_TIMED_OUT},
      {"allocations without end", allocateTask, CONTAINED_OUT_OF_MEMORY},
      {"one huge allocation", hugeTask, CONTAINED_OUT_OF_MEMORY},
      {"answer beyond the limit", tooMuchTask, CONTAINED_REPLY_TOO_LARGE},
  };
  for (const auto& c : cases) {
    const ContainedAnswer before = run(pidTask);
    ASSERT_EQ(before.outcome, CONTAINED_DONE) << c.what;
    const ContainedAnswer failed = run(c.task);
    EXPECT_EQ(failed.outcome, c.expected) << c.what;
    EXPECT_EQ(failed.reply, "") << c.what;
    // A new worker answers the next job in place of the one that failed.
    const ContainedAnswer after = run(pidTask);
    ASSERT_EQ(after.outcome, CONTAINED_DONE) << c.what;
    EXPECT_NE(after.reply, before.reply) << c.what;
  }
}

// A worker that answered its job and never begins the next one it was given is ended at that
// job's time limit, and the job goes to another worker.
TEST(ContainedService, AWorkerThatNeverBeginsItsNextJobIsEndedAtItsLimit) {
  NoEndlessWait watch(30);
  ASSERT_EQ(run(takenOverTask, "never begin the next order").reply, "taken over");
  const auto start = std::chrono::steady_clock::now();
  const ContainedAnswer next = run(shortPidTask, "next");
  EXPECT_EQ(next.outcome, CONTAINED_DONE);
  EXPECT_NE(next.reply.find(" next"), std::string::npos);
  EXPECT_LT(secondsSince(start), 5.0);
}

// With no worker left and no descriptor free for a new one, a job is not started, and the
// program goes on.
TEST(ContainedService, AJobNoWorkerCanBeMadeForIsNotStarted) {
  NoEndlessWait watch(30);
  // Each crash takes a worker away, and no new one is made while there are others.
  do EXPECT_EQ(run(crashTask).outcome, CONTAINED_CRASHED);
  while (processCount() > 1);
  const int free = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(free, 0);
  close(free);
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit none = {(rlim_t)free, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  ContainedJob job;
  job.task = pidTask;
  job.request = "not started";
  ContainedAnswer refused;
  runContainedJob(&job, &refused);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(refused.outcome, CONTAINED_NOT_STARTED);
  // It says nothing of the job: remembered or not, the job is tried again.
  rememberContainedAnswer(&job, &refused);
  ContainedAnswer again;
  runContainedJob(&job, &again);
  EXPECT_EQ(again.outcome, CONTAINED_DONE);
}

// A task registered after the service started is one its workers do not know: each leaves
// before beginning the job, which is not started.
TEST(ContainedService, AJobEveryNewWorkerLeavesBeforeBeginningIsNotStarted) {
  NoEndlessWait watch(30);
  startContainedService();
  const int unknownTask = registerContainedTask(answer, kLimits);
  ASSERT_GE(unknownTask, 0);
  EXPECT_EQ(run(unknownTask).outcome, CONTAINED_NOT_STARTED);
  EXPECT_EQ(run(answerTask).outcome, CONTAINED_DONE);
}

// The program's descriptors whose target begins with `name`.
int descriptorsOf(const std::string& name) {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    count += std::filesystem::read_symlink(fd.path(), error).string().rfind(name, 0) == 0;
  }
  return count;
}

// Descriptors a worker sends beside reports that carry none are closed.
TEST(ContainedService, DescriptorsBesideReportsThatTakeNoneAreClosed) {
  NoEndlessWait watch(30);
  const struct {
    const char* act;
    ContainedOutcome expected;
  } cases[] = {{"with descriptors, run out of memory", CONTAINED_OUT_OF_MEMORY},
               {"with descriptors, run out of time", CONTAINED_TIMED_OUT}};
  for (const auto& c : cases) {
    ASSERT_EQ(run(takenOverTask, c.act).reply, "taken over") << c.act;
    EXPECT_EQ(run(pidTask).outcome, c.expected) << c.act;
    EXPECT_EQ(descriptorsOf("/memfd:forged"), 0) << c.act;
  }
}

// Sizes of an answer's reply, output and error that add up to its memory only by wrapping
// around are no answer: the worker is taken for crashed.
TEST(ContainedService, AnAnswerWhoseSizesWrapIsACrash) {
  NoEndlessWait watch(30);
  for (const char* act : {"answer with sizes that wrap, output first", "answer with sizes that wrap, error first"}) {
    ASSERT_EQ(run(takenOverTask, act).reply, "taken over") << act;
    const ContainedAnswer next = run(pidTask);
    EXPECT_EQ(next.outcome, CONTAINED_CRASHED) << act;
    EXPECT_EQ(next.reply, "") << act;
    EXPECT_EQ(run(pidTask).outcome, CONTAINED_DONE) << act;
  }
}

// A worker that says it began with more than it holds is still ended at the memory limit, as
// it grows beyond what it held then.
TEST(ContainedService, AWorkersGrowthIsMeasuredFromWhatItHeldNotWhatItSaid) {
  NoEndlessWait watch(30);
  ASSERT_EQ(run(takenOverTask, "begin the next order claiming 1 TiB, and grow").reply, "taken over");
  EXPECT_EQ(run(pidTask).outcome, CONTAINED_OUT_OF_MEMORY);
}

// A music decoder a file took over answers with a sound longer than the longest track (of 2
// to 4 GiB, which the program's music stream cannot take the size of): the file is one no
// decoder takes, also when asked again (when a decoder of its own would make a track of it).
TEST(ContainedService, AMusicAnswerLongerThanTheLongestTrackIsNoTrack) {
  NoEndlessWait watch(60);
  holdMusicDevice();
  if (!audioDeviceIsOpen()) {
    releaseAudioDevice();
    GTEST_SKIP() << "no audio device";
  }
  const std::string dir = scratchDirectory("contained_service_long_sound");
  const std::string path = writeTextFile(dir + "/long.wav", volq_tools::toneWav(100, 440));
  ASSERT_EQ(run(takenOverTask, "answer with a sound of 3 GiB").reply, "taken over");
  for (int load = 0; load < 2; ++load) {
    char why[AUDIO_TRACK_WHY_SIZE];
    AudioTrack* track = loadAudioTrack(path.c_str(), why, sizeof why);
    EXPECT_EQ(track, nullptr) << load;
    EXPECT_STREQ(why, "") << load;
    freeAudioTrack(track);
  }
  releaseAudioDevice();
}

TEST(ContainedService, AResidentSizeBeyondTheLimitIsOutOfMemory) {
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(run(fillTask).outcome, CONTAINED_OUT_OF_MEMORY);
}

TEST(ContainedService, AnswersComeBackWholeAndTheProgramKeepsItsState) {
  ContainedAnswer a = run(answerTask);
  EXPECT_EQ(a.outcome, CONTAINED_DONE);
  EXPECT_EQ(a.reply, std::string("the answer\0with a zero byte", 27));
  EXPECT_EQ(programValue, 1);
  a = run(nothingTask);
  EXPECT_EQ(a.outcome, CONTAINED_DONE);
  EXPECT_EQ(a.reply, "");
}

TEST(ContainedService, WorkersAreReusedAndRunSideBySide) {
  // One after the other: one worker does them all.
  const int first = atoi(run(pidTask, "a").reply.c_str());
  for (const char* request : {"b", "c", "d"}) EXPECT_EQ(atoi(run(pidTask, request).reply.c_str()), first);
  EXPECT_EQ(processCount(), 2);  // the starter and one worker

  // Handed over ahead, four jobs of 400 ms each run at once when there are processors for them.
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  if (CPU_COUNT(&set) < 4) GTEST_SKIP() << "fewer than four processors";
  const auto start = std::chrono::steady_clock::now();
  for (const char* request : {"400", "0400", "00400", "000400"}) {
    ContainedJob job;
    job.task = sleepTask;
    job.request = request;
    prefetchContainedJob(&job);
  }
  for (const char* request : {"000400", "00400", "0400", "400"}) EXPECT_EQ(run(sleepTask, request).reply, "slept");
  EXPECT_LT(secondsSince(start), 1.2);
  EXPECT_GE(processCount(), 5);
}

void onAlarm(int) {}

TEST(ContainedService, SignalsToTheProgramChangeNothing) {
  struct sigaction alarmAction, oldAlarm;
  memset(&alarmAction, 0, sizeof alarmAction);
  alarmAction.sa_handler = onAlarm;  // no SA_RESTART: waits are interrupted
  sigaction(SIGALRM, &alarmAction, &oldAlarm);
  itimerval every10ms = {{0, 10000}, {0, 10000}};
  setitimer(ITIMER_REAL, &every10ms, nullptr);
  EXPECT_EQ(run(sleepTask, "200").reply, "slept");
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &oldAlarm, nullptr);

  // A program that lets its children go unwaited still gets its answers.
  struct sigaction ignore, oldChild;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &oldChild);
  EXPECT_EQ(run(answerTask).outcome, CONTAINED_DONE);
  EXPECT_EQ(run(crashTask).outcome, CONTAINED_CRASHED);
  EXPECT_EQ(run(answerTask).outcome, CONTAINED_DONE);
  sigaction(SIGCHLD, &oldChild, nullptr);
}

// Standard output going to a file, fully buffered as it is when piped: what the program wrote
// before comes out once, and what each task printed comes out when its answer is taken, in the
// order the program takes them, whatever order they ran in.
TEST(ContainedService, WhatTasksPrintComesOutWhenTheirAnswersAreTaken) {
  const std::string dir = scratchDirectory("contained_service_print");
  startContainedService();
  fflush(stdout);
  fflush(stderr);
  int savedOut = dup(1), savedErr = dup(2);
  int out = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  printf("program ");
  for (const char* request : {"first", "second"}) {
    ContainedJob job;
    job.task = printTask;
    job.request = request;
    prefetchContainedJob(&job);
  }
  usleep(200000);  // both have run by now
  printf("before ");
  const ContainedAnswer second = run(printTask, "second");
  const ContainedAnswer first = run(printTask, "first");
  printf("after");
  fflush(stdout);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  EXPECT_EQ(first.reply, "printed");
  EXPECT_EQ(second.reply, "printed");
  EXPECT_EQ(readFile(dir + "/out.txt"), "program before second first after");
  EXPECT_EQ(readFile(dir + "/err.txt"), "to stderr to stderr ");
}

TEST(ContainedService, AFileIsReadOnceAndHandedOverAsItWasRead) {
  const std::string dir = scratchDirectory("contained_service_file");
  const std::string path = writeTextFile(dir + "/f.bin", std::string("first\0bytes", 11));
  ContainedAnswer a = run(fileTask, "", path.c_str());
  EXPECT_EQ(a.fileRead, PLAIN_FILE_READ);
  EXPECT_EQ(a.reply, std::string("first\0bytes", 11));
  // The caller has the bytes the worker had, whatever the file holds now.
  writeTextFile(path, "changed");
  char* mapped = mapFileBytes(&a.file);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::string(mapped, a.file.size), std::string("first\0bytes", 11));
  unmapFileBytes(mapped, a.file.size);
  releaseContainedAnswer(&a);
  EXPECT_EQ(run(fileTask, "", path.c_str()).reply, "changed");

  // Nothing is read of what is not a plain file of at most the bound, and no worker is asked.
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = writeTextFile(dir + "/large.bin", std::string(1001, 'x'));
  const int processes = processCount();
  const struct {
    std::string path;
    PlainFileRead read;
  } refused[] = {{fifo, PLAIN_FILE_NOT_PLAIN}, {"/dev/zero", PLAIN_FILE_NOT_PLAIN}, {dir, PLAIN_FILE_NOT_PLAIN},
                 {large, PLAIN_FILE_TOO_LARGE}, {dir + "/missing", PLAIN_FILE_UNREADABLE}};
  for (const auto& r : refused) {
    const ContainedAnswer answer = run(fileTask, "", r.path.c_str());
    EXPECT_EQ(answer.fileRead, r.read) << r.path;
    EXPECT_EQ(answer.outcome, CONTAINED_NOT_STARTED) << r.path;
  }
  EXPECT_EQ(processCount(), processes);
}

TEST(ContainedService, ARememberedFailureIsGivenAgainWithoutAWorkerUntilTheFileChanges) {
  const std::string dir = scratchDirectory("contained_service_remembered");
  const std::string path = writeTextFile(dir + "/f.bin", "bytes");
  const std::string marker = dir + "/runs";
  ContainedJob job;
  job.task = markAndCrashTask;
  job.request = marker;
  job.filePath = path.c_str();
  job.fileMaxBytes = 100;
  for (int i = 0; i < 3; ++i) {
    ContainedAnswer answer;
    runContainedJob(&job, &answer);
    EXPECT_EQ(answer.outcome, CONTAINED_CRASHED);
    rememberContainedAnswer(&job, &answer);
    releaseContainedAnswer(&answer);
  }
  EXPECT_EQ(readFile(marker), "run\n");
  // Written again: another file as far as the service knows, tried anew.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  writeTextFile(path, "other bytes");
  ContainedAnswer changed;
  runContainedJob(&job, &changed);
  EXPECT_EQ(changed.outcome, CONTAINED_CRASHED);
  EXPECT_EQ(readFile(marker), "run\nrun\n");
}

// A survey's jobs run ahead, once: the program's own asking later finds their answers.
TEST(ContainedService, ASurveysJobsAreHandedOverAheadAndRunOnce) {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "surveys need two processors";
  const std::string dir = scratchDirectory("contained_service_survey");
  const std::string markerPath = dir + "/marker";
  ContainedJob survey;
  survey.task = surveyTask;
  survey.request = markerPath;
  ASSERT_TRUE(startContainedSurvey(&survey));
  // While the program waits for work of its own, the survey's jobs are handed out.
  EXPECT_EQ(run(sleepTask, "500").reply, "slept");
  for (int i = 0; i < 3; ++i) {
    for (int wait = 0; wait < 300 && readFile(markerPath + std::to_string(i)).empty(); ++wait) usleep(10000);
    EXPECT_EQ(readFile(markerPath + std::to_string(i)), "run\n") << i << " did not run ahead";
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run(markTask, markerPath + std::to_string(i)).reply, "marked");
    EXPECT_EQ(readFile(markerPath + std::to_string(i)), "run\n") << i;
  }
  endContainedSurvey();
}

// What a survey notes is handed over only within bounds: a note of a survey's own task or of a
// file beyond the largest bound is dropped, and a file read under a larger bound than a caller's
// answers no job of the smaller one.
TEST(ContainedService, ASurveysNotesAreHandedOverOnlyWithinBounds) {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "surveys need two processors";
  const struct {
    const char* what;
    int waiting;  // jobs handed over ahead once the marking job ran
  } cases[] = {{"its own task", 1}, {"a file beyond any bound", 1}, {"a file within a larger bound", 2}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string dir = scratchDirectory("contained_service_notes_" + std::to_string(n++));
    ASSERT_EQ(truncate(writeTextFile(dir + "/big", "").c_str(), (off_t)(300ull << 20)), 0);  // takes no room
    const std::string small = writeTextFile(dir + "/small", std::string(500, 's'));
    ContainedJob survey;
    survey.task = oddNotesTask;
    survey.request = std::string(c.what) + "|" + dir;
    ASSERT_TRUE(startContainedSurvey(&survey)) << c.what;
    EXPECT_EQ(run(sleepTask, "500").reply, "slept");
    for (int wait = 0; wait < 300 && readFile(dir + "/marker").empty(); ++wait) usleep(10000);
    ASSERT_EQ(readFile(dir + "/marker"), "run\n") << c.what;
    EXPECT_EQ(containedAheadCounts().waiting, c.waiting) << c.what;
    ContainedJob smaller;
    smaller.task = fileTask;
    smaller.filePath = small.c_str();
    smaller.fileMaxBytes = 100;
    ContainedAnswer answer;
    runContainedJob(&smaller, &answer);
    EXPECT_EQ(answer.fileRead, PLAIN_FILE_TOO_LARGE) << c.what;
    releaseContainedAnswer(&answer);
    endContainedSurvey();
  }
}

// What a task prints reaches the program's output as text: escape and other control bytes
// shown as \xNN, NULs and the carriage return of a line end dropped, UTF-8 (but its control
// characters) kept, and a flood cut short with a line saying so.
TEST(ContainedService, WhatATaskPrintsComesOutAsPrintableText) {
  NoEndlessWait watch(30);
  const ContainedAnswer escapes = run(printHostileTask, "escapes");
  EXPECT_EQ(escapes.reply, "printed");
  EXPECT_EQ(escapes.printedOut,
            "\\x1b]0;title\\x07\\x1b[2J\\x1b[31mred\\x1b[0m caf\xc3\xa9 \xe2\x9c\x93 \\xc2\\x9b\\xff\\xc3\n\ttab\\x7f\\x08\n");
  const ContainedAnswer zeros = run(printHostileTask, "zeros");
  EXPECT_EQ(zeros.reply, "printed");
  EXPECT_EQ(zeros.printedErr, "(the rest of what the decoder printed is left out)\n");
}

// Runs `scenario`, which stops or ends the service's starters, in a process of its own: the test
// program started again, with a service of its own, so that later tests have theirs whole.
void inAProcessOfItsOwn(void (*scenario)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // what fails is shown
        scenario();
        _exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// Makes the workers go (each crash takes one, and none is made while there are others), so
// that the next job needs a new one from the starter.
void endTheWorkers() {
  do EXPECT_EQ(run(crashTask).outcome, CONTAINED_CRASHED);
  while (processCount() > 1);
}

pid_t starterNow() {
  int pids[64];
  return containedProcesses(pids, 64) > 0 ? pids[0] : -1;
}

// A starter stopped by a signal is given up within moments and the spare takes over; with the
// spare stopped too the service is gone: jobs are not started and say nothing of their own,
// and the program goes on.
void stopTheStarters() {
  NoEndlessWait watch(30);
  endTheWorkers();
  const pid_t first = starterNow();
  ASSERT_EQ(kill(first, SIGSTOP), 0);
  auto start = std::chrono::steady_clock::now();
  const ContainedAnswer replaced = run(pidTask, "after the first");
  EXPECT_EQ(replaced.outcome, CONTAINED_DONE);
  EXPECT_LT(secondsSince(start), 2.0);
  EXPECT_FALSE(containedServiceGone());
  const pid_t spare = starterNow();
  EXPECT_NE(spare, first);

  endTheWorkers();
  ASSERT_EQ(kill(spare, SIGSTOP), 0);
  start = std::chrono::steady_clock::now();
  const ContainedAnswer none = run(pidTask, "after both");
  EXPECT_EQ(none.outcome, CONTAINED_NOT_STARTED);
  EXPECT_TRUE(none.quiet);
  EXPECT_TRUE(containedServiceGone());
  EXPECT_LT(secondsSince(start), 2.0);
  EXPECT_EQ(run(answerTask).outcome, CONTAINED_NOT_STARTED);
}
TEST(ContainedService, AStoppedStarterIsReplacedAndWithoutAnyTheJobsAreNotStarted) { inAProcessOfItsOwn(stopTheStarters); }

// A worker that stops its starter holds nothing up: the next worker comes from the spare.
void stopTheStarterFromAWorker() {
  NoEndlessWait watch(30);
  startContainedService();
  const pid_t first = starterNow();
  EXPECT_EQ(run(stopParentTask).reply, "stopped");
  endTheWorkers();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(pidTask, "after").outcome, CONTAINED_DONE);
  EXPECT_LT(secondsSince(start), 2.0);
  EXPECT_NE(starterNow(), first);
}
TEST(ContainedService, AWorkerThatStopsItsStarterHoldsNothingUp) { inAProcessOfItsOwn(stopTheStarterFromAWorker); }

// The starter killed while its worker runs a job: the worker goes with it, and the job is run
// again by a worker of the spare, not taken for a crash of its own.
void killTheStarterUnderAJob() {
  NoEndlessWait watch(30);
  startContainedService();
  const pid_t starter = starterNow();
  std::thread killer([starter] {
    usleep(150000);  // the job has begun
    kill(starter, SIGKILL);
  });
  const auto start = std::chrono::steady_clock::now();
  const ContainedAnswer answer = run(sleepTask, "300");
  killer.join();
  EXPECT_GT(secondsSince(start), 0.4);  // begun again
  EXPECT_NE(starterNow(), starter);
  EXPECT_EQ(answer.outcome, CONTAINED_DONE);
  EXPECT_EQ(answer.reply, "slept");
  EXPECT_FALSE(containedServiceGone());
}
TEST(ContainedService, AJobWhoseStarterIsKilledUnderItIsRunAgain) { inAProcessOfItsOwn(killTheStarterUnderAJob); }

}  // namespace
